\ Every section keyword in its long form, labels, comments and each way to write a sense.
Minimize
 cost: 3 x + 2 y - 0 z + 4 x \ repeated term
   + 2.5e1 w - 7
Subject To
 c1: x + y >= 2
 c2: x - y <= 3
 c3: x + z = 1
 c4: y + w =< 10
 c5: 2 x + w => 1
 c6: y < 8
 c7: w > 0.5
 z + w + x + y <= 40
Bounds
 x <= 4
 y >= -1
 -5 <= z <= 5
 w free
 0 <= v <= +inf
 u = 2
 -infinity <= t <= 3
 3 >= s >= 1
 r >= -inf
Generals
 x
 y
Binaries
 z
End
