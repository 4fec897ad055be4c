"""The files an install puts in place, relative to its prefix; the Debian package holds the
same under usr/, with the program in games/ instead of bin/."""

import os

APP_ID = os.environ.get("VARLO_APP_ID", "")  # names the desktop entry and the metainfo

INSTALLED_FILES = {
    "bin/varlo",
    "share/varlo/tune.mid",
    "share/varlo/tune.sf2",
    f"share/applications/{APP_ID}.desktop",
    f"share/metainfo/{APP_ID}.metainfo.xml",
    "share/icons/hicolor/32x32/apps/varlo.png",
    "share/icons/hicolor/64x64/apps/varlo.png",
    "share/man/man6/varlo.6.gz",
    "share/doc/varlo/copyright",
    "share/doc/varlo/changelog.gz",
}


def packaged_files():
    """INSTALLED_FILES as the Debian package holds them."""
    return {"usr/" + path.replace("bin/", "games/", 1) for path in INSTALLED_FILES}
