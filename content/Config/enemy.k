id	enemy_prefab	enemy_scale	hp	weapon_id	weapon_hang_point	beHitEffectPrefab	action_arr	is_action_loop	atk_time	down_time	idle_time	move_time	move_endPosArr	kill_gold
int	string	float	int	int	string	string	int[]	int	float[]	float[]	float[]	float[]	string[]	int
# Enemies: 1xx grunts (pistol), 2xx scouts (pistol, fast movers), 3xx gunners (machine gun), 4xx heavies.
# action_arr: 1 attack, 2 move, 3 down, 4 idle; the time arrays give each kind's durations in order of appearance;
# move_endPosArr: scene-local x#z end point of each move. Each row is written for the start slot the stages give it.
# hp is tuned with the player's rifle so a stage takes a person about 20 s (stage 1) rising to 90 s (stage 10);
# 105 walks the back line in the early stages and carries more health to keep stages 2-3 longer than stage 1.
101	enemy_grunt	1	58	2	body/rig/arm_r/weapon_point	beHit	4,1,3,1	1	4,3	2	1.5			10
102	enemy_grunt	1	58	2	body/rig/arm_r/weapon_point	beHit	3,1,4,1	1	3.5,3	2	1			10
103	enemy_grunt	1	58	2	body/rig/arm_r/weapon_point	beHit	3,1	1	3	3				10
104	enemy_grunt	1	58	2	body/rig/arm_r/weapon_point	beHit	1,3	1	3	2.5				10
105	enemy_grunt	1	151	2	body/rig/arm_r/weapon_point	beHit	1,2,1,2	1	3,3			2.5,2.5	2#6.5,2#10	10
106	enemy_grunt	1	86	2	body/rig/arm_r/weapon_point	beHit	4,2,1,3,1	0	4,5	2	1	3	6#6.1	10
107	enemy_grunt	1	86	2	body/rig/arm_r/weapon_point	beHit	4,2,1,3,1	0	4,5	2	1.5	3	6#14.9	10
108	enemy_grunt	1	86	2	body/rig/arm_r/weapon_point	beHit	3,1,4,1	1	2.5,3	2.5	0.8			10
201	enemy_scout	0.95	80	2	body/rig/arm_r/weapon_point	beHit	2,1,2,1,3	1	2.5,2.5	1.5		1.2,1.2	5#7.5,4#5.6	15
202	enemy_scout	0.95	80	2	body/rig/arm_r/weapon_point	beHit	2,1,2,1,3	1	2.5,2.5	1.5		1.2,1.2	5#14.5,5#15.4	15
203	enemy_scout	0.95	80	2	body/rig/arm_r/weapon_point	beHit	2,4,2,1,2,1	1	2.5,2.5		0.8	2,2,3	5#9,3.5#14,2.5#4.4	15
204	enemy_scout	0.95	80	2	body/rig/arm_r/weapon_point	beHit	2,4,2,1,2,1	1	2.5,2.5		0.8	2,2,3	5#11,3.5#6,2.5#16	15
205	enemy_scout	0.95	80	2	body/rig/arm_r/weapon_point	beHit	3,1,2,1,2	1	2.5,2.5	2		1,1	8.5#8,8.5#10	15
301	enemy_gunner	1.05	125	3	body/rig/arm_r/weapon_point	beHit	4,1,3	1	5	3	1			25
302	enemy_gunner	1.05	125	3	body/rig/arm_r/weapon_point	beHit	3,1,4,1	1	4,4	2.5	1			25
303	enemy_gunner	1.05	125	3	body/rig/arm_r/weapon_point	beHit	1,3,1,4	1	4,4	2.5	1			25
304	enemy_gunner	1.05	125	3	body/rig/arm_r/weapon_point	beHit	1,3	1	4	3				25
305	enemy_gunner	1.05	125	3	body/rig/arm_r/weapon_point	beHit	4,1,3,1	1	4.5,3.5	2.5	1.5			25
401	enemy_heavy	1.15	260	3	body/rig/arm_r/weapon_point	beHit	4,2,1,3,1,2,1,3	1	4,3,4	2,2	2	3,3	4.5#10,2#10	60
402	enemy_heavy	1.15	260	3	body/rig/arm_r/weapon_point	beHit	1,2,1,2,1,3	1	4,4,4	2.5		2.5,3.5	4#7,4#13	60
