# Run by CPack on its staging tree before the Debian package is made from it: Debian
# keeps the programs of section games in /usr/games, so the program moves there from
# usr/bin. Its tune is still found as ../share/varlo/tune.mid from that folder.
file(RENAME "${CPACK_TEMPORARY_DIRECTORY}/usr/bin" "${CPACK_TEMPORARY_DIRECTORY}/usr/games")
