[playlist]
Title0=Zero
File0=/tmp/a.mkv
