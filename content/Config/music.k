id	music
int	string
# Sounds by id: the audio resource name under Music/ (mp3). 1 lobby music, 7 button click.
1	lobby_theme
2	battle_theme
3	shot
4	enemy_shot
5	impact
6	explosion
7	click
8	reload
9	coin
10	win
11	lose
