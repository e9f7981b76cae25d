// Libraries loaded by the runs that call them: every function found, or one line naming the
// library and what is missing.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/module_loader.h"

namespace {

TEST(LibraryFunctionsTest, FindsEveryFunctionOrNamesWhatIsMissingOnOneLine) {
  decltype(&std::strlen) length = nullptr;
  std::string error;
  ASSERT_TRUE(LoadLibraryFunctions("libc.so.6", {{"strlen", reinterpret_cast<void**>(&length)}}, &error)) << error;
  EXPECT_EQ(length("four"), 4u);

  void* missing = nullptr;
  EXPECT_FALSE(LoadLibraryFunctions("libc.so.6", {{"strlen", reinterpret_cast<void**>(&length)},
                                                  {"flipshow_no_such_function", &missing}}, &error));
  EXPECT_EQ(error, "libc.so.6 cannot be used: it has no flipshow_no_such_function");

  EXPECT_FALSE(LoadLibraryFunctions("libflipshow-no-such-library.so.1", {{"strlen", &missing}}, &error));
  EXPECT_EQ(error.rfind("libflipshow-no-such-library.so.1 cannot be loaded: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(missing, nullptr);
}

}  // namespace
