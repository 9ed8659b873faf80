// The page's script: the renderers (pictureOn). The picture on the screen, drawn as the window draws it: the page scaled by
// the largest whole numbers that fit (nearest neighbour), then by one smooth
// step to the picture's device pixels (bilinear), so that every line of one
// page pixel keeps one weight at any size and only its edges blend. One
// WebGL pass does both; where WebGL is missing (or software), a 2D canvas
// holds the prescaled page and the browser makes the smooth step.
// Also the picture as shown for the PNG button: 640 x 480, the same way.
function pictureOn(canvas, W, H) {
  const MAX_PRESCALE = 4;  // as the window's
  // Along one axis, a page of n pixels shown on m: the whole-number prescale.
  const prescale = (n, m) => Math.max(1, Math.min(MAX_PRESCALE, Math.floor(m / n)));
  const VERTEX = `attribute vec2 corner; varying vec2 at;
    void main() { at = vec2(corner.x, 1.0 - corner.y); gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }`;
  // Within 0.5 - 0.5/k of a page pixel's centre the prescaled picture is that
  // pixel; nearer its edge it blends with the next over one prescaled pixel.
  // Smaller than the page, four taps spread over the device pixel average it.
  const FRAGMENT = `precision highp float;
    uniform sampler2D page; uniform vec2 size, k, spread; varying vec2 at;
    vec4 sharp(vec2 texel) {
      vec2 base = floor(texel), f = texel - base - 0.5, inner = 0.5 - 0.5 / k;
      return texture2D(page, (base + 0.5 + (f - clamp(f, -inner, inner)) * k) / size);
    }
    void main() {
      vec2 texel = at * size;
      if (spread.x + spread.y == 0.0) { gl_FragColor = sharp(texel); return; }
      gl_FragColor = 0.25 * (sharp(texel - spread) + sharp(texel + spread) +
                             sharp(texel + vec2(spread.x, -spread.y)) + sharp(texel + vec2(-spread.x, spread.y)));
    }`;

  function webgl() {
    const gl = canvas.getContext("webgl", { alpha: false, antialias: false, depth: false,
                                            preserveDrawingBuffer: false });
    if (!gl) return null;
    const shader = (kind, text) => {
      const s = gl.createShader(kind);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      return gl.getShaderParameter(s, gl.COMPILE_STATUS) ? s : null;
    };
    let k = null, spread = null, lost = false, due = true, kept = null;  // kept: the page last drawn
    // The program, the quad and the page's texture: at the start, and again
    // when the context comes back after a loss (a driver reset).
    function setup() {
      const vs = shader(gl.VERTEX_SHADER, VERTEX), fs = shader(gl.FRAGMENT_SHADER, FRAGMENT);
      if (!vs || !fs) return false;
      const program = gl.createProgram();
      gl.attachShader(program, vs);
      gl.attachShader(program, fs);
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
      gl.useProgram(program);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
      const corner = gl.getAttribLocation(program, "corner");
      gl.enableVertexAttribArray(corner);
      gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      for (const [p, v] of [[gl.TEXTURE_MIN_FILTER, gl.LINEAR], [gl.TEXTURE_MAG_FILTER, gl.LINEAR],
                            [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE]]) {
        gl.texParameteri(gl.TEXTURE_2D, p, v);
      }
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, W, H, 0, gl.RGBA, gl.UNSIGNED_BYTE, kept && kept.data);
      gl.uniform2f(gl.getUniformLocation(program, "size"), W, H);
      k = gl.getUniformLocation(program, "k");
      spread = gl.getUniformLocation(program, "spread");
      scales();
      return true;
    }
    const scales = () => {
      const w = canvas.width, h = canvas.height;
      gl.uniform2f(k, prescale(W, w), prescale(H, h));
      gl.uniform2f(spread, w < W ? W / w / 4 : 0, h < H ? H / h / 4 : 0);
    };
    const draw = () => {
      due = false;
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    };
    if (!setup()) return null;
    canvas.addEventListener("webglcontextlost", (e) => { e.preventDefault(); lost = true; });
    canvas.addEventListener("webglcontextrestored", () => { lost = !setup(); if (!lost) draw(); });
    return {
      kind: "webgl",
      // The picture is w x h device pixels.
      size(w, h) {
        if (canvas.width === w && canvas.height === h) return;
        canvas.width = w; canvas.height = h;
        if (!lost) scales();
        due = true;
      },
      // Rows first to last of a W x H ImageData changed; drawn at once.
      rows(image, first, last) {
        kept = image;
        if (lost) return;
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, W, last - first, gl.RGBA, gl.UNSIGNED_BYTE,
                         image.data.subarray(first * W * 4, last * W * 4));
        draw();
      },
      // After a resize, the picture again (a new size clears the canvas).
      redraw() { if (due && !lost) draw(); },
      // For tests: loses the context and, after `ms`, gives it back.
      lose(ms) {
        const x = gl.getExtension("WEBGL_lose_context");
        x.loseContext();
        setTimeout(() => x.restoreContext(), ms);
      },
    };
  }

  // The page prescaled on a 2D canvas (nearest neighbour: whole numbers,
  // smoothing off), which the browser scales smoothly to the picture.
  function plain() {
    const ctx = canvas.getContext("2d", { alpha: false });
    const page = document.createElement("canvas");
    page.width = W; page.height = H;
    const pctx = page.getContext("2d");
    let kx = 1, ky = 1;
    const copy = (first, last) => {
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(page, 0, first, W, last - first, 0, first * ky, W * kx, (last - first) * ky);
    };
    return {
      kind: "2d",
      size(w, h) {
        const x = prescale(W, w), y = prescale(H, h);
        if (x === kx && y === ky && canvas.width === W * kx) return;
        kx = x; ky = y;
        canvas.width = W * kx; canvas.height = H * ky;
        copy(0, H);
      },
      rows(image, first, last) { pctx.putImageData(image, 0, 0, 0, first, W, last - first); copy(first, last); },
      redraw() {},
    };
  }

  // WebGL on a graphics processor; a software one (SwiftShader, llvmpipe)
  // reads every frame back for the browser's own compositing, which at
  // 2560 x 1440 holds it near 20 frames a second: there the 2D canvas,
  // which keeps 70. window.ondrivexRenderer ("webgl", "2d"), set before the
  // page runs, chooses (for tests).
  const choice = window.ondrivexRenderer;
  const software = () => {
    const gl = document.createElement("canvas").getContext("webgl");
    if (!gl) return true;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    const lose = gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    return /swiftshader|llvmpipe|softpipe|software/i.test(name);
  };
  const screen = (choice === "2d" || (choice !== "webgl" && software()) ? null : webgl()) || plain();

  // The page as shown, w x h, in ImageData, on the processor: the same
  // pixels as --as-shown (output/as_shown.cpp), weights in 256ths.
  function shown(image, w, h) {
    const taps = (n, m) => {  // each output pixel: two page pixels and the second's weight
      const kk = prescale(n, m), scaled = n * kk, out = [];
      for (let i = 0; i < m; i++) {
        const p = (i + 0.5) * scaled / m - 0.5, p0 = Math.floor(p);
        const clamp = (v) => Math.min(scaled - 1, Math.max(0, v));
        out.push([Math.floor(clamp(p0) / kk), Math.floor(clamp(p0 + 1) / kk), Math.round((p - p0) * 256)]);
      }
      return out;
    };
    const mix = (a, b, t) => (a * (256 - t) + b * t + 128) >> 8;
    const across = taps(W, w), down = taps(H, h), d = image.data;
    const out = new ImageData(w, h), o = out.data;
    for (let y = 0; y < h; y++) {
      const [r0, r1, wy] = down[y];
      for (let x = 0; x < w; x++) {
        const [c0, c1, wx] = across[x], at = (y * w + x) * 4;
        for (let c = 0; c < 3; c++) {
          o[at + c] = mix(mix(d[(r0 * W + c0) * 4 + c], d[(r0 * W + c1) * 4 + c], wx),
                          mix(d[(r1 * W + c0) * 4 + c], d[(r1 * W + c1) * 4 + c], wx), wy);
        }
        o[at + 3] = 255;
      }
    }
    return out;
  }
  return {
    kind: screen.kind,
    size: (w, h) => screen.size(w, h),
    rows: (image, first, last) => screen.rows(image, first, last),
    all: (image) => screen.rows(image, 0, H),
    redraw: () => screen.redraw(),
    lose: (ms) => screen.lose && screen.lose(ms),
    shown,
  };
}
