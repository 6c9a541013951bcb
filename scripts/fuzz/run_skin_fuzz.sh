#!/bin/bash
# Builds the skin reader fuzz targets with clang's libFuzzer and AddressSanitizer and runs each
# for a bounded time. Crashing inputs are left as crash-* files in the work folder; turn each
# into a test case under tests/skin/.
#   scripts/fuzz/run_skin_fuzz.sh [seconds per target, default 60] [work folder]
set -euo pipefail
SECONDS_PER_TARGET=${1:-60}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=${2:-$ROOT/build-fuzz/skin}
mkdir -p "$WORK"
CXX=${CXX:-clang++}
QT_FLAGS=$(pkg-config --cflags Qt6Gui Qt6Core)
QT_LIBS=$(pkg-config --libs Qt6Gui Qt6Core)
FLAGS="-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$ROOT $QT_FLAGS"
SKIN="$ROOT/skin/Inflate.cpp $ROOT/skin/ZipReader.cpp $ROOT/skin/SkinPackage.cpp $ROOT/skin/SkinXml.cpp \
      $ROOT/skin/SkinResources.cpp $ROOT/skin/SkinLog.cpp"

echo "building in $WORK"
$CXX $FLAGS "$ROOT/scripts/fuzz/skin_zip_fuzz.cpp" $SKIN -o "$WORK/skin_zip_fuzz" $QT_LIBS -lz
$CXX $FLAGS "$ROOT/scripts/fuzz/skin_xml_fuzz.cpp" $SKIN -o "$WORK/skin_xml_fuzz" $QT_LIBS

# Seed corpora: archives written by the real tools, and sample descriptions.
mkdir -p "$WORK/zip-corpus" "$WORK/xml-corpus" "$WORK/seed"
cd "$WORK/seed"
printf '<?xml version="1.0"?>\n<SKIN id="s"><IMAGE id="CP" file="a.bmp"><AREA id="B" pos="1,1" size="5,5"/></IMAGE>
<FONT id="F" img="CP.B" chars="0123"/><CTLDEF id="CtlPanel" bg="CP.B" bgsplit="2,2" size="10,10">
<CONTROL type="Text" font="F" text="0123" img="CP.B"/></CTLDEF></SKIN>\n' > interface.xml
head -c 3000 /dev/urandom > rand.bin
seq 1 2000 > text.txt
zip -q -X "$WORK/zip-corpus/plain.zip" interface.xml rand.bin text.txt
zip -q -X -0 "$WORK/zip-corpus/stored.zip" interface.xml text.txt
zip -q -X - interface.xml text.txt | cat > "$WORK/zip-corpus/stream.zip"
python3 -c "import zlib,sys; c=zlib.compressobj(9, zlib.DEFLATED, -15); sys.stdout.buffer.write(c.compress(open('text.txt','rb').read())+c.flush())" > "$WORK/zip-corpus/raw.deflate"
cp interface.xml "$WORK/xml-corpus/"
cd "$WORK"

status=0
for t in skin_zip_fuzz:zip-corpus skin_xml_fuzz:xml-corpus; do
  target=${t%%:*}; corpus=${t##*:}
  echo "== $target for ${SECONDS_PER_TARGET}s"
  if ! "./$target" "$corpus" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=10 \
       -max_len=65536 -print_final_stats=1 2>&1 | tail -25; then
    status=1
  fi
done
ls crash-* leak-* timeout-* oom-* 2>/dev/null && status=1
exit $status
