Minimize
 x
Subject To
 x >= 1
pwl
End
