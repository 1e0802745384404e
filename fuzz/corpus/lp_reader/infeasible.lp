Minimize
 x
Subject To
 x + y >= 5
 x + y <= 3
Generals
 x y
End
