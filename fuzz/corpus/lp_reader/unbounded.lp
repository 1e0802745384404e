Maximize
 x
Subject To
 x - y <= 1
Bounds
 y free
Generals
 x y
End
