MINIMUM
+x
s.t.
+x>=1
bounds
x<=10
binaries
END
