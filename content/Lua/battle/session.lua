-- What the battle's scripts share about the running battle. quit: the player left it from the
-- settings popup, so its end is no outcome (no fail page was shown, nothing is reported).
return { quit = false }
