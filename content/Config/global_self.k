id	player_prefab	player_scale	hp	weapon_id	weapon_hang_point	start_gold
int	string	float	int	int	string	int
# The player. The game uses row 1.
1	player_soldier	1	300	1	arm_r/weapon_point	100
