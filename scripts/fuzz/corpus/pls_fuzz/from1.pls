[playlist]
File1=one.mkv
Title1=One
Length1=5
File2=http://127.0.0.1/x
NumberOfEntries=2
Version=2
