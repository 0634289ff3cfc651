"""The web page's budgets, measured: what the browser downloads of script and WebAssembly,
compressed, what a frame costs in headless chromium, and what DrawStars alone costs a star there.
Prints; asserts nothing.

    /usr/bin/python3 tests/web/bench_page.py [SITE [FRAMES]]     (SITE: build/web)
"""
import gzip
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, serve  # noqa: E402


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else "build/web"
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    total = 0
    for name in ("velorin.wasm", "velorin.js", "page.js"):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total += packed
        print("%-13s %7d bytes, %6d gzipped" % (name, len(data), packed))
    print("WebAssembly and script: %.1f KB gzipped (budget 100 KB)" % (total / 1024))

    with serve(site) as base, Browser() as browser:
        browser.navigate(base + "index.html?manual")
        browser.evaluate("velorin.ready")
        for full in (True, False):
            # 255 places 256 stars and draws 128 of them.
            settings = {"amount": 255, "speed": 1, "full": full, "back": True}
            result = browser.evaluate("velorin.bench(1024, 768, %s, %d)"
                                      % (json.dumps(settings), frames))
            print("1024x768, 128 stars, %-8s: %.3f ms a frame composed, %.3f ms with the canvas "
                  "puts (budget 2 ms), over %d frames"
                  % ("full" if full else "windowed", result["composeMs"], result["frameMs"],
                     frames))
        # The fastest of a few rounds: the one least disturbed by other work on the machine.
        for amount in (255, 127):
            call = "velorin.benchStars(%d, %d).nsPerStar" % (amount, frames * 2)
            rounds = sorted(browser.evaluate(call) for _ in range(5))
            print("DrawStars: %.0f ns a star (budget 1000 ns), %d stars, %d frames a round, "
                  "rounds up to %.0f ns" % (rounds[0], (amount >> 1) + 1, frames * 2, rounds[-1]))


if __name__ == "__main__":
    main()
