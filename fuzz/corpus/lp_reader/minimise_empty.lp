minimise
subject to
end
