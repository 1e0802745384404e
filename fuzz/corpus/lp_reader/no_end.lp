Minimize
 x
Subject To
 x >= 1
