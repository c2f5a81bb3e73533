#!/usr/bin/env python3
"""The browser tests refuse a page built from other sources: the web build's
list of the page's sources and their hashes (platform/web/page_sources.cmake)
against the harness's check of it (harness.browser.check_page_sources).

    page_sources_test.py CMAKE
"""

import os
import subprocess
import sys
import tempfile

import harness
from harness import Failure
from harness.browser import check_page_sources

PAGE_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform",
                            "web", "page_sources.cmake")


def expect_refused(site, source, says):
    try:
        check_page_sources(site, source)
    except Failure as failure:
        if says not in str(failure):
            raise Failure(f"the refusal does not say {says!r}: {failure}")
        return
    raise Failure(f"a page with {says} was taken")


def main():
    cmake = sys.argv[1]
    with tempfile.TemporaryDirectory() as top:
        source, site = os.path.join(top, "source"), os.path.join(top, "site")
        os.makedirs(os.path.join(source, "game"))
        os.makedirs(site)
        files = {"CMakeLists.txt": "project(x)\n", "game/frame cycle.cpp": "int frame;\n"}
        for path, text in files.items():
            with open(os.path.join(source, path), "w") as f:
                f.write(text)
        listed = os.path.join(top, "list.txt")
        with open(listed, "w") as f:
            f.write("".join(path + "\n" for path in files))
        expect_refused(site, source, "no sources.sha256")
        subprocess.run([cmake, f"-DROOT={source}", f"-DLIST={listed}",
                        f"-DOUT={site}/sources.sha256", "-P", PAGE_SOURCES], check=True)
        check_page_sources(site, source)  # this tree's page is taken

        with open(os.path.join(source, "game/frame cycle.cpp"), "a") as f:
            f.write("int ball;\n")
        expect_refused(site, source, "game/frame cycle.cpp changed since")
        os.remove(os.path.join(source, "game/frame cycle.cpp"))
        expect_refused(site, source, "game/frame cycle.cpp (gone)")


if __name__ == "__main__":
    harness.main("page sources", main)
