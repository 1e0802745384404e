min
 obj: 42
BOUNDS
 x <= 3
END
