'use strict';
// The page: the saver runs in WebAssembly on a desktop the size of the canvas, and each frame
// puts on the canvas only the rectangles the frame changed. The five settings live in the
// browser's local storage; Start runs the saver on the whole screen until its ending input.
(() => {
  const Store = 'velorin.settings';
  const Defaults = { amount: 35, speed: 1, full: false, fps: false, back: false };
  // The dialog's ranges: a step that would leave one is refused, never clamped.
  const Limits = { amount: [0, 255], speed: [0, 50] };
  const FrameMs = 20; // virtual time between frames with a fixed clock, as the frame tool keeps

  const params = new URLSearchParams(location.search);
  const fixedClock = parseClock(params.get('clock')); // repeatable frames, for tests
  const manual = params.has('manual'); // frames only when asked for, for tests
  const preview = parseSize(params.get('screen')) || { width: 800, height: 500 };

  const screenBox = document.getElementById('screen');
  const canvas = document.getElementById('frames');
  const context = canvas.getContext('2d');
  const counter = document.getElementById('counter');
  const controls = {};
  for (const name of ['amount', 'speed', 'full', 'fps', 'back'])
    controls[name] = document.getElementById(name);

  let module = null;
  let settings = loadSettings();
  let run = null; // the running session: its size, settings, image and whether it is the saver
  let lastTime = null;
  let client = { x: 0, y: 0 }; // the pointer's last place in the page
  // From the page's pixels to the saver's screen: set by the first pointer event after the
  // saver starts, since a page learns where the pointer is only from its events.
  let saverOffset = null;
  let drawn = 0;
  let lastPut = 0; // pixels the last frame put on the canvas

  function parseClock(text) {
    const m = /^(\d\d?):(\d\d):(\d\d)(?:\.(\d{1,3}))?$/.exec(text || '');
    if (!m) return null;
    return [+m[1], +m[2], +m[3], m[4] ? +m[4].padEnd(3, '0') : 0];
  }

  function parseSize(text) {
    const m = /^(\d+)x(\d+)$/.exec(text || '');
    return m ? { width: +m[1], height: +m[2] } : null;
  }

  function whole(value, [low, high], fallback) {
    return Number.isInteger(value) && value >= low && value <= high ? value : fallback;
  }

  function loadSettings() {
    let stored = {};
    try {
      stored = JSON.parse(localStorage.getItem(Store) || '{}') || {};
    } catch (error) {
      stored = {}; // a damaged entry (or no storage) gives the built-in settings
    }
    return {
      amount: whole(stored.amount, Limits.amount, Defaults.amount),
      speed: whole(stored.speed, Limits.speed, Defaults.speed),
      full: stored.full === true,
      fps: stored.fps === true,
      back: stored.back === true,
    };
  }

  function showSettings() {
    controls.amount.value = settings.amount;
    controls.speed.value = settings.speed;
    for (const name of ['full', 'fps', 'back']) controls[name].checked = settings[name];
  }

  function changeSettings(next) {
    settings = next;
    try {
      localStorage.setItem(Store, JSON.stringify(settings));
    } catch (error) {
      console.warn('the settings cannot be kept here:', error.message); // storage refused
    }
    showSettings();
    if (!run || !run.saver) startPreview();
  }

  // The dialog's steps: by one while inside the range, by ten only when that stays strictly
  // inside it.
  function step(name, by) {
    const [low, high] = Limits[name];
    const value = settings[name];
    const allowed = by > 0 ? (by === 1 ? value < high : value + by < high)
                           : (by === -1 ? value > low : value + by > low);
    if (allowed) changeSettings({ ...settings, [name]: value + by });
  }

  function clockNow() {
    if (fixedClock) return fixedClock;
    const now = new Date();
    return [now.getUTCHours(), now.getUTCMinutes(), now.getUTCSeconds(), now.getUTCMilliseconds()];
  }

  // A fresh session of the saver on a desktop of width x height.
  function begin(width, height, s, saver, cursor = { x: 0, y: 0 }) {
    canvas.width = width;
    canvas.height = height;
    if (!saver) {
      // One canvas pixel to one screen pixel, so that what shows is the frame itself.
      canvas.style.width = width / devicePixelRatio + 'px';
      canvas.style.height = height / devicePixelRatio + 'px';
    } else {
      canvas.style.width = '100%';
      canvas.style.height = '100%';
    }
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    counter.hidden = true;
    const runs = module._velorin_start(width, height, s.amount | 0, s.speed | 0, +s.full, +s.fps,
                                       +s.back, cursor.x | 0, cursor.y | 0, ...clockNow());
    run = { width, height, settings: s, saver, image: null, ended: !runs };
    lastTime = null;
    return runs === 1;
  }

  function screenImage() {
    const bytes = run.width * run.height * 4;
    // A grown memory detaches the old view: make it again over the new one.
    if (!run.image || run.image.data.byteLength === 0 ||
        run.image.data.buffer !== module.HEAPU8.buffer) {
      const data = new Uint8ClampedArray(module.HEAPU8.buffer, module._velorin_screen(), bytes);
      run.image = new ImageData(data, run.width, run.height);
    }
    return run.image;
  }

  // One frame: composed in WebAssembly, then only its changed rectangles put on the canvas.
  function frame(elapsedMs) {
    if (!run || run.ended) return false;
    const count = module._velorin_frame(elapsedMs);
    if (count < 0) {
      run.ended = true;
      return false;
    }
    const image = screenImage();
    const at = module._velorin_changed() >> 2;
    const rects = module.HEAP32;
    lastPut = 0;
    for (let i = at; i < at + 4 * count; i += 4) {
      const left = rects[i], top = rects[i + 1];
      const width = rects[i + 2] - left, height = rects[i + 3] - top;
      context.putImageData(image, 0, 0, left, top, width, height);
      lastPut += width * height;
    }
    ++drawn;
    showCounter();
    // The saver hides the cursor over its window and gives it back as it ends.
    if (run.saver) screenBox.classList.toggle('saving', module._velorin_cursor_shown() === 0);
    return true;
  }

  // The counter's digits, in the browser's font, where the saver drew its number.
  function showCounter() {
    const text = module.UTF8ToString(module._velorin_counter());
    if (!text) {
      counter.hidden = true;
      return;
    }
    const scale = canvas.clientWidth / run.width;
    counter.className = run.settings.full ? 'full' : 'windowed';
    counter.style.left = module._velorin_counter_x() * scale + 'px';
    counter.style.top = module._velorin_counter_y() * scale + 'px';
    counter.textContent = text;
    counter.hidden = false;
  }

  function elapsedSince(now) {
    if (fixedClock) return lastTime === null ? 0 : FrameMs;
    return lastTime === null ? 0 : Math.min(1000, Math.max(0, Math.round(now - lastTime)));
  }

  function tick(now) {
    if (run && !run.ended) {
      const elapsed = elapsedSince(now);
      lastTime = now;
      if (!frame(elapsed) && run.saver) endSaver();
    }
    requestAnimationFrame(tick);
  }

  function startPreview() {
    begin(preview.width, preview.height, settings, false);
  }

  // The saver on the whole screen, as the system starts it.
  function startSaver() {
    const width = Math.round(screenBox.clientWidth * devicePixelRatio);
    const height = Math.round(screenBox.clientHeight * devicePixelRatio);
    saverOffset = null;
    begin(width, height, settings, true, { x: width >> 1, y: height >> 1 });
  }

  function endSaver() {
    if (!run || !run.saver) return;
    run = null;
    module._velorin_stop();
    screenBox.classList.remove('saving');
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    startPreview();
  }

  function notePointer(event) {
    client = { x: event.clientX, y: event.clientY };
  }

  // Where the pointer is on the saver's screen. The first event after the start tells where it
  // was all along, so it moves nothing.
  function saverPointer() {
    const x = Math.round(client.x * devicePixelRatio), y = Math.round(client.y * devicePixelRatio);
    if (!saverOffset) saverOffset = { x: (run.width >> 1) - x, y: (run.height >> 1) - y };
    return { x: x + saverOffset.x, y: y + saverOffset.y };
  }

  function saverInput(event) {
    if (!run || !run.saver || run.ended) return false;
    event.preventDefault();
    return true;
  }

  function wireControls() {
    for (const button of document.querySelectorAll('[data-step]')) {
      const [name, by] = button.dataset.step.split(':');
      button.addEventListener('click', () => step(name, +by));
    }
    for (const name of ['amount', 'speed']) {
      controls[name].addEventListener('change', () => {
        const typed = Number(controls[name].value);
        const value = whole(typed, Limits[name], null);
        if (value === null) showSettings(); // outside the range: the box shows the setting again
        else changeSettings({ ...settings, [name]: value });
      });
    }
    for (const name of ['full', 'fps', 'back']) {
      controls[name].addEventListener('change', () =>
        changeSettings({ ...settings, [name]: controls[name].checked }));
    }
    document.getElementById('start').addEventListener('click', (event) => {
      notePointer(event);
      screenBox.requestFullscreen().catch((error) => console.warn('no full screen:', error.message));
    });
    document.addEventListener('fullscreenchange', () => {
      if (document.fullscreenElement === screenBox) startSaver();
      else endSaver();
    });
    // The saver's ending input comes through its own input watch, as on the desktop.
    document.addEventListener('keydown', (event) => {
      if (saverInput(event)) module._velorin_key(event.keyCode || 0x20);
    });
    document.addEventListener('mousemove', (event) => {
      notePointer(event);
      if (!saverInput(event)) return;
      const at = saverPointer();
      module._velorin_cursor(at.x, at.y, 1);
    });
    const buttons = { 0: 0, 2: 1, 1: 2 };
    for (const [type, down] of [['mousedown', 1], ['mouseup', 0]]) {
      document.addEventListener(type, (event) => {
        notePointer(event);
        if (!saverInput(event) || !(event.button in buttons)) return;
        const at = saverPointer();
        module._velorin_cursor(at.x, at.y, 0);
        module._velorin_button(buttons[event.button], down);
      });
    }
    document.addEventListener('contextmenu', (event) => saverInput(event));
  }

  // RGB bytes of what the canvas shows, hashed: the frame tool's PNG pixels hash the same.
  async function checksum() {
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array((pixels.length / 4) * 3);
    for (let i = 0, j = 0; i < pixels.length; i += 4, j += 3) {
      rgb[j] = pixels[i];
      rgb[j + 1] = pixels[i + 1];
      rgb[j + 2] = pixels[i + 2];
    }
    const digest = await crypto.subtle.digest('SHA-256', rgb);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // Milliseconds a frame: composing alone, and composing with the canvas puts.
  function bench(width, height, s, frames) {
    const time = (withPuts) => {
      begin(width, height, s, false);
      for (let i = 0; i < 20; ++i) frame(FrameMs);
      const start = performance.now();
      for (let i = 0; i < frames; ++i) {
        if (withPuts) frame(FrameMs);
        else module._velorin_frame(FrameMs);
      }
      return (performance.now() - start) / frames;
    };
    const result = { composeMs: time(false), frameMs: time(true), frames };
    startPreview();
    return result;
  }

  // Nanoseconds a star of DrawStars alone, with a plotter that only sums, over frames frames at
  // amount (0 to 255: (amount >> 1) + 1 stars). The engine has one star table, so the session
  // gives way to it and a preview starts afresh after.
  function benchStars(amount, frames) {
    run = null;
    module._velorin_stop();
    module._velorin_bench_stars(amount, 20);
    const start = performance.now();
    const sum = module._velorin_bench_stars(amount, frames);
    const ms = performance.now() - start;
    startPreview();
    return { nsPerStar: (ms * 1e6) / (frames * ((amount >> 1) + 1)), sum };
  }

  // What the tests use.
  window.velorin = {
    ready: null,
    settings: () => ({ ...settings }),
    state: () => (run && run.saver ? 'saver' : 'preview'),
    drawn: () => drawn,
    lastPut: () => lastPut,
    pointer: () => [client.x, client.y],
    cursorShown: () => getComputedStyle(canvas).cursor !== 'none',
    // A preview run with any settings (none stored), drawing its first frame.
    run: (s, width = preview.width, height = preview.height) =>
      begin(width, height, { ...Defaults, ...s }, false),
    frames: (n) => {
      let drawn = 0;
  let lastPut = 0; // pixels the last frame put on the canvas
      let made = 0;
      while (made < n && frame(elapsedSince(performance.now()))) {
        lastTime = performance.now();
        ++made;
      }
      return made;
    },
    checksum,
    bench,
    benchStars,
  };

  window.velorin.ready = VelorinModule().then((loaded) => {
    module = loaded;
    showSettings();
    wireControls();
    startPreview();
    if (!manual) requestAnimationFrame(tick);
    return true;
  });
})();
