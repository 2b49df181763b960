id	prefab_name	damage	remark	bullet_scale	move_spd	atk_area
int	string	int	-	float	float	float
# Bullets. damage: health one hit takes; move_spd: world units per second;
# atk_area: half-width of the square around the player's aim point that enemy shots spread over.
1	bullet_rifle	8	player rifle round (the player fires rays)	1	60	0
2	bullet_pistol	3	enemy pistol round	1	28	0.45
3	bullet_mg	2	enemy machine-gun round	1	36	0.6
