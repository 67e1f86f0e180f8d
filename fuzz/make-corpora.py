#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzers' seed corpora under fuzz/corpus/. Run it again after changing a seed here;
the files it writes are kept in the repository so that CI needs neither this script's tools nor
a network. Images need ImageMagick's convert."""

import hashlib
import pathlib
import re
import shutil
import subprocess
import tempfile

FUZZ = pathlib.Path(__file__).resolve().parent
FIXTURES = FUZZ.parent / "tests" / "fixtures"
CORPUS = FUZZ / "corpus"

JWAVE, TOKYOFM, INTERFM = b"\x00", b"\x01", b"\x02"
HEX40 = "0123456789abcdef0123456789ABCDEF01234567"
COVER = "https://cdn.j-wave.co.jp/image/" + HEX40


def fixture_between(name, start, end):
    """The fixture page from the line holding start to the line holding end, both included."""
    lines = (FIXTURES / name).read_text(encoding="utf-8").splitlines(keepends=True)
    first = next(i for i, line in enumerate(lines) if start in line)
    last = next(i for i in range(first, len(lines)) if end in lines[i])
    return "".join(lines[first : last + 1])


def page_seeds():
    jwave = (
        '<div id="block_nowplaying"><figure style="background-image: url(' + COVER + ')"></figure>'
        '<div class="song_info"><h4>Song &amp; Title</h4><p class="txt_artist">An  Artist</p>'
        '<p class="time">25:10</p></div></div><div id="block_onair"></div>'
    )
    tokyo = (
        "<p class='nowplaying_txt'><span class='nowplaying_time'>14:05 - 14:09</span> "
        "<a class='nowplaying_song' href='#'>Song Title ／ Some Artist</a></p>"
    )
    inter = (
        "<ul class='music-search__music-list'><!-- note --><li class='music-list__item'>"
        "<span class='music-list__date'>2024.05.01</span><span class='music-list__time'>9:58</span>"
        "<h3 class='music-list__title'>First Song</h3><h4 class='music-list__artist'>First  Artist</h4>"
        "</li></ul>"
    )
    return {
        "jwave-minimal": JWAVE + jwave.encode(),
        "jwave-fixture": JWAVE
        + fixture_between("jWave-page.html", 'id="block_nowplaying"', 'id="block_onair"').encode(),
        "jwave-no-cover": JWAVE + re.sub(r"<figure.*?</figure>", "", jwave).encode(),
        "tokyofm-minimal": TOKYOFM + tokyo.encode(),
        "tokyofm-fixture": TOKYOFM
        + fixture_between("tokyoFM-page.html", "nowplaying_txt_old", 'class="nowplaying_txt"').encode(),
        "interfm-minimal": INTERFM + inter.encode(),
        "interfm-empty": INTERFM + b"<ul class='music-search__music-list'><!-- none -->\n</ul>",
        "interfm-fixture": INTERFM
        + fixture_between("interFM-page.html", '<ul class="music-search__music-list">', "23:52").encode()
        + "<h3 class='music-list__title'>x</h3><h4 class='music-list__artist'>y</h4></li></ul>".encode(),
    }


def text_seeds():
    # Two control bytes (a character count and where the needle starts), then the text.
    texts = {
        "worked-example": "<span class='x'>Caf&eacute;<!-- c -->\n   &amp;&nbsp;Band</span>&#x2606;&UNKNOWN;",
        "references": "&#65;&#x41;&#X41;&AMP;&Amp;&#xD800;&#x110000;&#4294967296;&#0;&amp;lt;&#x;&#;",
        "whitespace": "  Hello \n\t World  \u3000&#x3000;\u00a0x\r\ny\u2028",
        "comments": "a<!-- x -->b<!-- y -->c<!--> d <!-- e",
        "tags": "x<!-- a > b -->y A<br>B <<>> <unclosed",
        "graphemes": "e\u0301 \U0001F1EF\U0001F1F5 \U0001F468\u200D\U0001F469 \u0915\u094D\u0937 \r\n \u0301",
        "japanese": "夜明けの&amp;ラジオ&#x2606; スター／ミナト ユウキ",
    }
    return {name: bytes([7, 3]) + text.encode() for name, text in texts.items()}


def cache_seeds():
    return {
        "full": br'{"artwork":"+\/8=","timestamp":86400.5,"track":{"airedAt":"14:38","artist":"Band\/Duo",'
        br'"artworkURL":"https:\/\/covers.example\/image\/ab12","title":"\u6771\u4eac\u306e\u591c"}}',
        "bare": b'{"track":{"title":"A","artist":"B","airedAt":"09:00"},"timestamp":0}',
        "nulls": b'{"track":{"title":"A","artist":"B","airedAt":"09:00","artworkURL":null},"timestamp":-0.25,"artwork":null}',
        "mailto": b'{"track":{"title":"A","artist":"B","airedAt":"09:00","artworkURL":"mailto:dj@radio.example"},"timestamp":7.9e9}',
        "escapes": b'{"track":{"title":"\\ud83c\\udfb5\\t\\"q\\"","artist":"x\\\\y","airedAt":"1"},"timestamp":1e-9,"extra":[1,{"a":true}],"artwork":""}',
    }


def url_seeds():
    # The first byte picks the cover host: 0 the built-in one, 1 covers.test, 2 [::1].
    urls = {
        "plain": b"\x00" + COVER.encode(),
        "upper-hex": b"\x01https://covers.test/image/" + b"F" * 40,
        "escaped-path": b"\x01https://covers.test/image/%30" + HEX40[1:].encode(),
        "ip-literal": b"\x02https://[::1]/image/" + HEX40.encode(),
        "one-slash": b"\x01https:/covers.test/image/" + HEX40.encode(),
        "empty-port": b"\x01https://covers.test:/image/" + HEX40.encode(),
        "user": b"\x01https://u:p@covers.test/image/" + HEX40.encode() + b"?q#f",
        "encoded-host": b"\x01https://%63overs.test/image/" + HEX40.encode(),
        "nul": b"\x01https://covers.test/image/" + HEX40.encode() + b"\x00x",
    }
    return urls


def image_seeds():
    if shutil.which("convert") is None:
        raise SystemExit("make-corpora.py: ImageMagick's convert is needed for the image seeds")
    recipes = {
        "tiny.png": ["-size", "1x1", "xc:red"],
        "wide.jpg": ["-size", "320x40", "gradient:blue-yellow", "-quality", "50"],
        "rotated.jpg": ["-size", "30x20", "gradient:green-white"],
        "small.webp": ["-seed", "1", "-size", "24x24", "plasma:fractal"],
        "two-frames.gif": ["-size", "200x8", "xc:white", "-size", "200x8", "xc:black"],
        "gray.tif": ["-size", "8x8", "gradient:", "-compress", "none"],
    }
    seeds = {}
    with tempfile.TemporaryDirectory() as folder:
        for name, arguments in recipes.items():
            out = pathlib.Path(folder) / name
            # Metadata would make each run's files differ.
            subprocess.run(["convert", *arguments, "-strip", str(out)], check=True)
            seeds[name] = out.read_bytes()
    seeds["rotated.jpg"] = with_orientation(seeds["rotated.jpg"], 6)
    return seeds


def with_orientation(jpeg, orientation):
    """The JPEG with an Exif segment that holds only the orientation tag, right after its SOI."""
    tiff = b"MM\x00\x2a\x00\x00\x00\x08" + b"\x00\x01"
    tiff += b"\x01\x12\x00\x03\x00\x00\x00\x01" + orientation.to_bytes(2, "big") + b"\x00\x00"
    tiff += b"\x00\x00\x00\x00"
    payload = b"Exif\x00\x00" + tiff
    segment = b"\xff\xe1" + (len(payload) + 2).to_bytes(2, "big") + payload
    return jpeg[:2] + segment + jpeg[2:]


def write(target, seeds):
    folder = CORPUS / target
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def main():
    write("page_parser", page_seeds())
    write("html_text", text_seeds())
    write("cache_entry", cache_seeds())
    write("artwork_url", url_seeds())
    write("cover_thumbnail", image_seeds())


if __name__ == "__main__":
    main()
