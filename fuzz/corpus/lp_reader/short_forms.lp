max
 + 5 p + 4 q
st
 + 6 p + 4 q <= 24
 + p + 2 q <= 6
 - p + q <= 1
gen p q
bin
END
