SELECT id, name FROM t WHERE name = 'O''Brien' -- note
ORDER BY id