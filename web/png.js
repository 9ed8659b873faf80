// The page's script: the files the page saves, as PNG (pngOf) and their names (dated).

// An ImageData as a data:image/png URL.
// With a pHYs chunk for its pixels' shape, as the native PNGs have: the
// exact page's pixels are 35 wide for 48 high (48 across span what 35 do
// down), a picture as shown's square.
function pngOf(pixels) {
  const c = document.createElement("canvas");
  c.width = pixels.width; c.height = pixels.height;
  c.getContext("2d").putImageData(pixels, 0, 0);
  const png = atob(c.toDataURL("image/png").split(",")[1]);
  const across = pixels.height === H ? 48 : 1, down = pixels.height === H ? 35 : 1;
  const be32 = (n) => String.fromCharCode(n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255);
  const body = "pHYs" + be32(across) + be32(down) + "\0";  // the unit: none, a shape only
  let crc = ~0;
  for (let i = 0; i < body.length; i++) {
    crc ^= body.charCodeAt(i);
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  const ihdrEnd = 8 + 4 + 4 + 13 + 4;  // the signature, then IHDR's length, type, data and CRC
  return "data:image/png;base64," + btoa(png.slice(0, ihdrEnd) + be32(9) + body + be32(~crc >>> 0) +
                                         png.slice(ihdrEnd));
}


// A name for a file saved now, as the window's F12 names its pictures.
function dated(ext) {
  const d = new Date(), two = (n) => String(n).padStart(2, "0");
  return "ondrivex-" + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + "-" +
         two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + ext;
}
