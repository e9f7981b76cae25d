// Unpacks a zip archive held in memory by a plan the player's side made of its directory
// (which entries, where, within which limits): each entry's contents, inflated with the
// browser's own DecompressionStream. What comes out is counted there as it comes, whatever the
// headers claim, and reading stops as soon as that says the limit is passed.

export class ZipError extends Error {}

let crcTable = null;

export function crc32(bytes) {
  if (crcTable === null) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// Inflates raw deflate data, telling `inflated(n)` of every n bytes that come out; it answers
// null to go on, or why not.
async function inflate(data, inflated) {
  const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const chunks = [];
  let size = 0;
  try {
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      size += value.length;
      const refused = inflated(value.length);
      if (refused !== null) throw new ZipError(refused);
      chunks.push(value);
    }
  } catch (error) {
    reader.cancel().catch(() => {});
    if (error instanceof ZipError) throw error;
    throw new ZipError('an entry\'s compressed data is damaged');
  }
  const out = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.length;
  }
  return out;
}

// The planned entries in their order, each as planned ({path, shown, folder, method, crc,
// start, size}) with its data (Uint8Array; empty for a folder). `inflated(n)` is told of the
// bytes of every entry as they come (see inflate).
export async function readZip(bytes, plan, inflated) {
  const out = [];
  for (const entry of plan) {
    const stored = bytes.subarray(entry.start, entry.start + entry.size);
    let data;
    if (entry.method === 0) {
      const refused = inflated(stored.length);
      if (refused !== null) throw new ZipError(refused);
      data = stored.slice();
    } else {
      data = await inflate(stored, inflated);
    }
    if (crc32(data) !== entry.crc) throw new ZipError(`${entry.shown}: its contents do not match its checksum`);
    out.push(Object.assign(entry, {data}));
  }
  return out;
}
