Minimize
 x
Subject To
 x >= 1
semi-continuous
 x
End
