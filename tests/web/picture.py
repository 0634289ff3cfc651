"""The README's picture of the web page: the page in headless chromium, the star field a few
seconds in, the settings beside it.

    /usr/bin/python3 tests/web/picture.py [SITE [OUT]]     (build/web, docs/web-page.png)
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, serve  # noqa: E402

SETTINGS = {"amount": 255, "speed": 2, "full": True, "fps": False, "back": True}


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else "build/web"
    out = sys.argv[2] if len(sys.argv) > 2 else "docs/web-page.png"
    with serve(site) as base, Browser(width=1140, height=548) as browser:
        page = base + "index.html?clock=12:00:00.000&manual"
        browser.navigate(page)
        browser.evaluate("localStorage.setItem('velorin.settings', %s)"
                         % json.dumps(json.dumps(SETTINGS)))
        browser.navigate(page)
        browser.evaluate("velorin.ready")
        browser.evaluate("velorin.frames(150)")
        browser.screenshot(out)
    print("wrote", out)


if __name__ == "__main__":
    main()
