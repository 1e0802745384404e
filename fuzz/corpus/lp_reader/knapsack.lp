\ Optimum 15 at a = 1, b = 1, c = 0, d = 1.
Maximize
 value: 6 a + 5 b + 8 c + 4 d
Subject To
 weight: 3 a + 2 b + 6 c + 2 d <= 8
Binaries
 a b c d
End
