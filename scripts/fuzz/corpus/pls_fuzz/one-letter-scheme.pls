[playlist]
File1=one.mk
Title0=One
L1hng=te5
File2=]tt[playero
File0=/tm=Zero
File0=p://