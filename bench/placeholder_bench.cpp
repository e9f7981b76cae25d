// Benchmarks of the picture paths live beside this file; each compares against a baseline
// measured in the same run.
