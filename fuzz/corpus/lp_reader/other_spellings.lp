MAXIMISE
 obj: a + 2 b + 3 c
Subject To
 one: a + b + c <= 4
such that
 two: a - c >= -2
bound
 a <= 3
 b <= 1
general
 a
binary
 b
end
