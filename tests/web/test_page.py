"""The web page in Debian's headless chromium: it loads cleanly, its frames are the frame tool's
frames pixel for pixel, its controls change what is drawn and are kept, and Start runs the saver
on the whole screen until its ending input.

Needs the page built (scripts/web.sh, which the web.build test runs first) and velorin-frames:
VELORIN_WEB_SITE names the page's folder, VELORIN_FRAMES the tool.
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, serve  # noqa: E402

SITE = os.environ.get("VELORIN_WEB_SITE", "build/web")
FRAMES_TOOL = os.environ.get("VELORIN_FRAMES", "build/linux/tools/velorin-frames")
CLOCK = "12:00:00.000"
# Repeatable frames, 20 ms of virtual time apart, drawn only when the test asks.
FIXED = "index.html?clock=%s&manual" % CLOCK


def png_rgb(path):
    """Width, height and the RGB bytes of an 8-bit RGB PNG, rows top to bottom."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": no PNG")
    at, packed, width, height = 8, b"", 0, 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            if body[8:10] != b"\x08\x02" or body[12] != 0:
                raise ValueError(path + ": not 8-bit RGB without interlace")
        elif kind == b"IDAT":
            packed += body
    raw = zlib.decompress(packed)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for x in range(3, stride):
                row[x] = (row[x] + row[x - 3]) & 0xFF
        elif kind == 2:
            for x in range(stride):
                row[x] = (row[x] + previous[x]) & 0xFF
        elif kind == 3:
            for x in range(stride):
                left = row[x - 3] if x >= 3 else 0
                row[x] = (row[x] + (left + previous[x]) // 2) & 0xFF
        elif kind == 4:
            for x in range(stride):
                a = row[x - 3] if x >= 3 else 0
                b, c = previous[x], previous[x - 3] if x >= 3 else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                best = a if pa <= pb and pa <= pc else b if pb <= pc else c
                row[x] = (row[x] + best) & 0xFF
        elif kind != 0:
            raise ValueError(path + ": unknown row filter %d" % kind)
        rows.append(bytes(row))
        previous = row
    return width, height, b"".join(rows)


def tool_checksum(case, frame):
    """SHA-256 of frame number frame (from 0) as velorin-frames writes it for case."""
    with tempfile.TemporaryDirectory(prefix="velorin-web-frames-") as out:
        subprocess.run([FRAMES_TOOL, "--screen", "%dx%d" % case["screen"],
                        "--amount", str(case["amount"]), "--speed", str(case["speed"]),
                        "--full", str(int(case["full"])), "--fps", "0",
                        "--back", str(int(case["back"])), "--clock", CLOCK,
                        "--frames", str(frame + 1), "--out", out],
                       check=True, stdout=subprocess.DEVNULL)
        width, height, rgb = png_rgb(os.path.join(out, "frame-%04d.png" % frame))
        assert (width, height) == case["screen"]
        return hashlib.sha256(rgb).hexdigest()


def page_checksum(browser, case, frame):
    settings = {k: case[k] for k in ("amount", "speed", "full", "back")}
    width, height = case["screen"]
    if not browser.evaluate("velorin.run(%s, %d, %d)" % (json.dumps(settings), width, height)):
        raise AssertionError("the page's saver did not start for %r" % case)
    # The first frame puts the whole screen (the window's paint, then the frame), the next
    # ones only what they changed.
    assert browser.evaluate("velorin.frames(1)") == 1
    assert browser.evaluate("velorin.lastPut()") >= width * height
    if frame > 0:
        assert browser.evaluate("velorin.frames(%d)" % frame) == frame
        put = browser.evaluate("velorin.lastPut()")
        assert put < width * height // 10, "frame %d put %d pixels" % (frame, put)
    return browser.evaluate("velorin.checksum()")


def case(screen, amount, speed, full, back, frame):
    return dict(screen=screen, amount=amount, speed=speed, full=full, back=back, frame=frame)


# Both layouts, star counts 0, 35 and 255 (and one beyond the dialog's range, of which the low
# bits count), speeds negative, zero and large up to the 32-bit edge, the backdrop on and off,
# screens smaller and larger than the backdrop and one so small that the inset runs backwards.
# The two at frame 67 are where arithmetic with a wider significand than the extended format's
# (IEEE binary128, WebAssembly's long double) puts a star elsewhere.
CASES = [
    case((1024, 768), 255, 3, True, False, 67),
    case((1024, 768), 255, -5, True, True, 67),
    case((1024, 768), 0, 1, True, True, 10),
    case((1024, 768), 35, 1, True, False, 30),
    case((1024, 768), 255, 2, True, True, 60),
    case((1024, 768), 35, 1, False, True, 30),
    case((800, 500), 255, -7, False, True, 40),
    case((800, 500), 0, 50, False, False, 20),
    case((1280, 720), 35, -150, True, True, 25),
    case((640, 480), 200, 2147483647, False, True, 15),
    case((1024, 768), 255, -2147483648, True, True, 12),
    case((500, 280), 255, 300, False, True, 12),
    case((1024, 768), 1023, 3, True, False, 8),
    case((1920, 1080), 128, 5, False, True, 20),
    case((1024, 768), 255, 0, False, False, 5),
]


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(os.path.join(SITE, "velorin.wasm")):
            raise unittest.SkipTest("no page in %s: run bash scripts/web.sh" % SITE)
        cls.server = serve(SITE)
        cls.base = cls.server.__enter__()
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.__exit__(None, None, None)

    def open(self, query=""):
        self.browser.navigate(self.base + query)
        self.assertTrue(self.browser.evaluate("velorin.ready"))

    def assertNoErrors(self):
        self.browser.drain()
        self.assertEqual(self.browser.errors(), [])


class LoadTest(PageTest):
    def test_opens_moving_with_no_console_error(self):
        self.open("index.html")
        b = self.browser
        # The star field is running: the page draws frames by itself and what it shows changes.
        b.wait_for("velorin.drawn() >= 3")
        first = b.evaluate("velorin.checksum()")
        seen = b.evaluate("velorin.drawn()")
        b.wait_for("velorin.drawn() >= %d" % (seen + 3))
        self.assertNotEqual(b.evaluate("velorin.checksum()"), first)
        self.assertEqual(b.evaluate("velorin.state()"), "preview")
        self.assertNoErrors()


class FramesTest(PageTest):
    def test_frames_equal_the_frame_tools(self):
        self.open(FIXED)
        for c in CASES:
            with self.subTest(**{k: v for k, v in c.items() if k != "frame"}):
                self.assertEqual(page_checksum(self.browser, c, c["frame"]),
                                 tool_checksum(c, c["frame"]))
        self.assertNoErrors()


class ControlsTest(PageTest):
    PREVIEW = (800, 500)

    def shown(self):
        return self.browser.evaluate(
            "[+amount.value, +speed.value, full.checked, back.checked, fps.checked]")

    def frame_checksum(self, frame):
        self.assertEqual(self.browser.evaluate("velorin.frames(%d)" % (frame + 1)), frame + 1)
        return self.browser.evaluate("velorin.checksum()")

    def type_into(self, box, value):
        self.browser.evaluate("(() => { const box = document.getElementById(%s); box.value = %s;"
                              " box.dispatchEvent(new Event('change')); })()"
                              % (json.dumps(box), json.dumps(str(value))))

    def test_controls_change_the_frames_and_survive_a_reload(self):
        b = self.browser
        self.open(FIXED)
        b.evaluate("localStorage.clear()")
        self.open(FIXED)
        self.assertEqual(self.shown(), [35, 1, False, False, False])
        before = self.frame_checksum(12)
        # The dialog's steps: ten more stars, one more speed, the backdrop on.
        b.click('[data-step="amount:10"]')
        b.click('[data-step="speed:10"]')
        b.click("#back")
        self.assertEqual(self.shown(), [45, 11, False, True, False])
        after = self.frame_checksum(12)
        self.assertNotEqual(after, before)
        expected = case(self.PREVIEW, 45, 11, False, True, 12)
        self.assertEqual(after, tool_checksum(expected, 12))

        self.open(FIXED)
        self.assertEqual(self.shown(), [45, 11, False, True, False])
        self.assertEqual(self.frame_checksum(12), after)
        b.click("#full")
        self.assertEqual(self.frame_checksum(12),
                         tool_checksum(case(self.PREVIEW, 45, 11, True, True, 12), 12))
        self.assertNoErrors()

    def test_stored_settings_out_of_range_or_damaged_give_the_built_in_ones(self):
        b = self.browser
        self.open(FIXED)
        # (what the storage holds, what the controls show)
        table = [
            ('{"amount": 9999, "speed": -1, "full": 1, "back": true}', [35, 1, False, True, False]),
            ('{"amount": 12.5, "speed": "7", "fps": true}', [35, 1, False, False, True]),
            ("{not json", [35, 1, False, False, False]),
            ('{"amount": 255, "speed": 50}', [255, 50, False, False, False]),
        ]
        for stored, shown in table:
            with self.subTest(stored=stored):
                b.evaluate("localStorage.setItem('velorin.settings', %s)" % json.dumps(stored))
                self.open(FIXED)
                self.assertEqual(self.shown(), shown)
                self.assertEqual(b.evaluate("velorin.frames(1)"), 1)  # and the saver runs
        self.assertNoErrors()

    def test_steps_keep_the_dialogs_ranges(self):
        b = self.browser
        self.open(FIXED)
        b.evaluate("localStorage.clear()")
        self.open(FIXED)
        # (box, typed, then a step button, what the box shows after each)
        table = [
            ("amount", 250, "amount:10", 250, 250),  # 260 would leave the range: refused
            ("amount", 244, "amount:10", 244, 254),
            ("amount", 10, "amount:-10", 10, 10),  # 0 is the edge: ten fewer only above it
            ("amount", 300, "amount:-10", 10, 10),  # typed beyond the range: kept as it was
            ("amount", 11, "amount:-10", 11, 1),
            ("speed", 39, "speed:10", 39, 49),
            ("speed", 45, "speed:10", 45, 45),
            ("speed", -3, "speed:-10", 45, 35),
            ("speed", 11, "speed:-10", 11, 1),
        ]
        for box, typed, button, after_typing, after_step in table:
            with self.subTest(box=box, typed=typed, button=button):
                self.type_into(box, typed)
                self.assertEqual(b.evaluate("+%s.value" % box), after_typing)
                b.click('[data-step="%s"]' % button)
                self.assertEqual(b.evaluate("+%s.value" % box), after_step)
                self.assertEqual(b.evaluate("velorin.settings().%s" % box), after_step)
        self.assertNoErrors()


class CounterTest(PageTest):
    def test_the_page_draws_the_counters_digits_where_the_saver_put_its_number(self):
        b = self.browser
        # (layout, where the number goes): into the backdrop at 20, 20 or the label at 8, 8
        for full, at in ((True, "20px"), (False, "8px")):
            with self.subTest(full=full):
                self.open(FIXED)
                b.evaluate("velorin.run({amount: 35, fps: true, full: %s})" % json.dumps(full))
                # A second of virtual time is 50 frames; the counter shows the first second's.
                b.evaluate("velorin.frames(49)")
                self.assertTrue(b.evaluate("counter.hidden"))
                b.evaluate("velorin.frames(12)")
                self.assertEqual(b.evaluate("[counter.hidden, counter.textContent,"
                                            " counter.style.left, counter.style.top]"),
                                 [False, "50", at, at])
        self.assertNoErrors()


class FullScreenTest(PageTest):
    def start_saver(self):
        b = self.browser
        self.open("index.html")
        b.wait_for("velorin.drawn() >= 1")
        b.click("#start")
        b.wait_for("document.fullscreenElement !== null && velorin.state() === 'saver'")
        # The saver's screen is the whole screen, pixel for pixel.
        self.assertEqual(b.evaluate("(c => [c.width, c.height])(document.querySelector('canvas'))"),
                         b.evaluate("[innerWidth, innerHeight]"))
        # The page learns where the pointer is from its first event, as a browser sends one
        # when the page's layout changes under the pointer: that one moves nothing.
        at = b.evaluate("velorin.pointer()")
        b.mouse("mouseMoved", at[0], at[1])
        self.wait_frames(3)
        self.assertEqual(b.evaluate("velorin.state()"), "saver")
        self.assertEqual(b.evaluate("velorin.cursorShown()"), False)
        return at

    def wait_frames(self, n):
        seen = self.browser.evaluate("velorin.drawn()")
        self.browser.wait_for("velorin.drawn() >= %d || velorin.state() !== 'saver'" % (seen + n))

    def assertLeft(self):
        self.browser.wait_for("document.fullscreenElement === null && "
                              "velorin.state() === 'preview'")
        self.assertTrue(self.browser.evaluate("velorin.cursorShown()"))

    def test_a_key_leaves_full_screen(self):
        self.start_saver()
        self.browser.key()
        self.assertLeft()
        self.assertNoErrors()

    def test_the_saver_ends_as_on_the_desktop(self):
        b = self.browser
        # (what the user does, whether the saver ends)
        table = [
            ("right button", lambda p: b.mouse("mousePressed", p[0], p[1], "right", 1), True),
            ("left button", lambda p: b.mouse("mousePressed", p[0], p[1], "left", 1), True),
            ("move along one axis", lambda p: b.mouse("mouseMoved", p[0] + 40, p[1]), False),
            ("move in both axes", lambda p: b.mouse("mouseMoved", p[0] + 3, p[1] + 2), True),
        ]
        for what, act, ends in table:
            with self.subTest(what):
                at = self.start_saver()
                act(at)
                if ends:
                    self.assertLeft()
                else:
                    self.wait_frames(10)
                    self.assertEqual(b.evaluate("velorin.state()"), "saver")
                    b.key()
                    self.assertLeft()
        self.assertNoErrors()


if __name__ == "__main__":
    unittest.main()
