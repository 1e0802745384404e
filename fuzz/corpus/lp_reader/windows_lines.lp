Minimize
 2 x + 3 y
Subject To
 x + y >= 4
Generals
 x y
End
