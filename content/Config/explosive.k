id	type	explosive_prefabs	explosive_posArr	explosive_scale	explosive_rotate	explosive_range	effect_prefab	effect_hide_time	bomb_before_anim	bomb_after_anim
int	int	string	string	float	string	float	string	float	string	string
# Explosives placed by stages. 1xx barrels, 2xx cars. Positions are scene-local x#z (depth, width);
# explosive_range: blast radius on the ground plane; type 1 enables the collider and plays bomb_before_anim.
# The blast reaches about the enemy standing at the slot beside it (a car: the slots just before and behind it), not a whole flank.
101	1	barrel_red	3#8	1	0#0#0	1.7	explosion_small	2	barrel_idle	barrel_burnt
102	1	barrel_red	3.5#4.9	1	0#0#0	1.7	explosion_small	2	barrel_idle	barrel_burnt
103	1	barrel_red	3.5#16.1	1	0#0#0	1.7	explosion_small	2	barrel_idle	barrel_burnt
104	1	barrel_red	8#7.1	1	0#0#0	1.7	explosion_small	2	barrel_idle	barrel_burnt
105	1	barrel_red	8#13.9	1	0#0#0	1.7	explosion_small	2	barrel_idle	barrel_burnt
201	1	car_sedan	7#7	1	0#90#0	1.6	explosion_big	3	car_idle	car_burnt
202	1	car_sedan	7#13	1	0#90#0	1.6	explosion_big	3	car_idle	car_burnt
