Minimize
 x
Subject To
 r: 1 <= x + y <= 3
End
