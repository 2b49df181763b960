id	prefab	bullet_id	attackCd	bullet_cnt	bullet_hang_point	weapon_scale	weapon_rotate	crit_prob
int	string	int	float	int	string	float	string	float
# Weapons. attackCd: seconds between shots; bullet_cnt: magazine size; crit_prob: chance of a x1.5 hit (player weapon).
1	weapon_rifle	1	0.25	30	muzzle	1	0#0#0	0.2
2	weapon_pistol	2	1.1	6	muzzle	1	0#0#0	0.05
3	weapon_mg	3	0.55	18	muzzle	1	0#0#0	0.1
