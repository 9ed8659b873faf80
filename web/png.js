// The page's script: the files the page saves, as PNG (pngOf) and their names (dated).

// An ImageData as a promise of a data:image/png URL, written as the native
// PNGs are (the canvas's own encoder writes RGBA, twice the size): a palette
// of the colours it uses at the fewest bits a pixel, rows unfiltered, where it
// has at most 256 colours; else 8-bit RGB, each row with the filter that
// leaves the smallest sum; deflated by the browser (CompressionStream). With a pHYs chunk for its
// pixels' shape, as the native PNGs have: the exact page's pixels are 35
// wide for 48 high (48 across span what 35 do down), a picture as shown's square.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  for (let k = 0; k < 8; k++) n = (n >>> 1) ^ (0xEDB88320 & -(n & 1));
  return n >>> 0;
});
function crc32(bytes) {
  let crc = ~0;
  for (const b of bytes) crc = CRC_TABLE[(crc ^ b) & 255] ^ (crc >>> 8);
  return ~crc >>> 0;
}
// Each row, filtered: its filter's number, then the filtered bytes.
function filtered(pixels) {
  const w = pixels.width, h = pixels.height, d = pixels.data, stride = 3 * w;
  const out = new Uint8Array(h * (1 + stride));
  let prior = new Uint8Array(stride), row = new Uint8Array(stride);
  const tries = Array.from({ length: 5 }, () => new Uint8Array(stride));
  const paeth = (a, b, c) => {
    const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      for (let c = 0; c < 3; c++) row[3 * x + c] = d[4 * (y * w + x) + c];
    }
    let best = 0, least = Infinity;
    for (let f = 0; f < 5; f++) {
      const t = tries[f];
      let sum = 0;
      for (let i = 0; i < stride; i++) {
        const a = i >= 3 ? row[i - 3] : 0, b = prior[i], c = i >= 3 ? prior[i - 3] : 0;
        const v = (row[i] - [0, a, b, (a + b) >> 1, paeth(a, b, c)][f]) & 255;
        t[i] = v;
        sum += v < 128 ? v : 256 - v;
      }
      if (sum < least) { least = sum; best = f; }
    }
    out[y * (1 + stride)] = best;
    out.set(tries[best], y * (1 + stride) + 1);
    [prior, row] = [row, prior];
  }
  return out;
}
// The pixels as palette indices, `bits` a pixel, each row after its filter
// byte (0, none) and the palette (R, G, B each); null past 256 colours.
function indexed(pixels) {
  const w = pixels.width, h = pixels.height, d = pixels.data;
  const index = new Map(), palette = [], of = new Uint8Array(w * h);
  for (let i = 0; i < w * h; i++) {
    const rgb = (d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2];
    let n = index.get(rgb);
    if (n === undefined) {
      if (palette.length === 3 * 256) return null;
      index.set(rgb, n = palette.length / 3);
      palette.push(rgb >> 16, (rgb >> 8) & 255, rgb & 255);
    }
    of[i] = n;
  }
  const colours = palette.length / 3;
  const bits = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  const stride = Math.ceil(w * bits / 8), rows = new Uint8Array(h * (1 + stride));
  for (let y = 0; y < h; y++) {
    const at = y * (1 + stride) + 1;
    for (let x = 0; x < w; x++) {
      const bit = x * bits;
      rows[at + (bit >> 3)] |= of[y * w + x] << (8 - bits - (bit & 7));
    }
  }
  return { bits, palette, rows };
}
async function pngOf(pixels) {
  const w = pixels.width, h = pixels.height;
  const be32 = (n) => [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
  const chunk = (type, body) => {
    const typed = [...type].map((c) => c.charCodeAt(0)).concat(Array.from(body));
    return [...be32(body.length), ...typed, ...be32(crc32(typed))];
  };
  const across = h === H ? 48 : 1, down = h === H ? 35 : 1;
  const few = indexed(pixels);  // read now: the picture is the one at the call
  const rows = few ? few.rows : filtered(pixels);
  const idat = new Uint8Array(await new Response(new Blob([rows]).stream()
    .pipeThrough(new CompressionStream("deflate"))).arrayBuffer());
  const bytes = Uint8Array.from([137, 80, 78, 71, 13, 10, 26, 10,
    ...chunk("IHDR", [...be32(w), ...be32(h), few ? few.bits : 8, few ? 3 : 2, 0, 0, 0]),  // palette, or RGB
    ...(few ? chunk("PLTE", few.palette) : []),
    ...chunk("pHYs", [...be32(across), ...be32(down), 0]),  // the unit: none, a shape only
    ...chunk("IDAT", idat), ...chunk("IEND", [])]);
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return "data:image/png;base64," + btoa(s);
}

// A name for a file saved now, as the window's F12 names its pictures.
function dated(ext) {
  const d = new Date(), two = (n) => String(n).padStart(2, "0");
  return "ondrivex-" + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + "-" +
         two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + ext;
}
