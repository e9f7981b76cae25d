// Reads a zip archive held in memory: its entries' raw names, whether the zip marks a name as
// UTF-8, and their contents, inflated with the browser's own DecompressionStream. The total
// unpacked size is counted while inflating, whatever the headers claim, and reading stops as
// soon as it passes the limit.

export class ZipError extends Error {}

const kEndOfDirectory = 0x06054b50;
const kDirectoryEntry = 0x02014b50;
const kLocalHeader = 0x04034b50;
const kUtf8Flag = 0x0800;  // general-purpose flag bit 11: the name is UTF-8
const kEncrypted = 0x0001;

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

// The entries of the central directory: {name (raw bytes), utf8, folder, method, crc,
// compressedSize, dataStart}.
function readDirectory(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = (offset, size) => {
    if (offset < 0 || offset + size > bytes.length) throw new ZipError('it is cut short or damaged');
  };
  // The end record is in the last 22 + 65535 bytes (it may be followed by a comment).
  let end = -1;
  for (let i = bytes.length - 22; i >= 0 && i >= bytes.length - 22 - 0xffff; i--) {
    if (view.getUint32(i, true) === kEndOfDirectory) {
      end = i;
      break;
    }
  }
  if (end < 0) {
    // A zip starts with a local header: one that has it but no end record was cut short.
    const started = bytes.length >= 4 && view.getUint32(0, true) === kLocalHeader;
    throw new ZipError(started ? 'it is cut short: the end of the zip (its directory) is missing'
                               : 'it is not a zip archive');
  }
  const count = view.getUint16(end + 10, true);
  let offset = view.getUint32(end + 16, true);
  if (count === 0xffff || offset === 0xffffffff) throw new ZipError('it is a ZIP64 archive, which is not read');
  const entries = [];
  for (let n = 0; n < count; n++) {
    at(offset, 46);
    if (view.getUint32(offset, true) !== kDirectoryEntry) throw new ZipError('its directory is damaged');
    const flags = view.getUint16(offset + 8, true);
    const method = view.getUint16(offset + 10, true);
    const crc = view.getUint32(offset + 16, true);
    const compressedSize = view.getUint32(offset + 20, true);
    const nameLength = view.getUint16(offset + 28, true);
    const extraLength = view.getUint16(offset + 30, true);
    const commentLength = view.getUint16(offset + 32, true);
    const local = view.getUint32(offset + 42, true);
    at(offset + 46, nameLength);
    const name = bytes.slice(offset + 46, offset + 46 + nameLength);
    offset += 46 + nameLength + extraLength + commentLength;
    at(local, 30);
    if (view.getUint32(local, true) !== kLocalHeader) throw new ZipError('an entry\'s header is damaged');
    const dataStart = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    at(dataStart, compressedSize);
    const folder = name.length > 0 && name[name.length - 1] === 0x2f;
    entries.push({name, utf8: (flags & kUtf8Flag) !== 0, encrypted: (flags & kEncrypted) !== 0, folder, method, crc,
                  compressedSize, dataStart});
  }
  return entries;
}

// Inflates raw deflate data, adding what comes out to budget.used; throws once it passes
// budget.limit.
async function inflate(data, budget) {
  const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const chunks = [];
  let size = 0;
  try {
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      size += value.length;
      budget.used += value.length;
      if (budget.used > budget.limit) throw new ZipError(budget.tooLarge);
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

// The archive's entries in their order, each {name (raw bytes), utf8, folder, data
// (Uint8Array; empty for a folder)}. `checkName(entry)` is called for every entry before
// anything is inflated, so that a bad name stops the reading first; it throws a ZipError, and
// what it adds to the entry stays with it.
export async function readZip(bytes, {limit, tooLarge, checkName}) {
  const entries = readDirectory(bytes);
  for (const entry of entries) checkName(entry);
  const budget = {used: 0, limit, tooLarge};
  const out = [];
  for (const entry of entries) {
    if (entry.encrypted) throw new ZipError('it is encrypted');
    const stored = bytes.subarray(entry.dataStart, entry.dataStart + entry.compressedSize);
    let data;
    if (entry.method === 0) {
      budget.used += stored.length;
      if (budget.used > limit) throw new ZipError(tooLarge);
      data = stored.slice();
    } else if (entry.method === 8) {
      data = await inflate(stored, budget);
    } else {
      throw new ZipError(`an entry is compressed with method ${entry.method}, which is not read`);
    }
    if (crc32(data) !== entry.crc) throw new ZipError('an entry\'s contents do not match its checksum');
    out.push(Object.assign(entry, {data}));
  }
  return out;
}
