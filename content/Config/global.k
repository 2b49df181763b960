id	shoot_ui_hide_time	enemy_blood_showTime	play_hit_empty_effect_prefab	playerEffectDelayShowTime	gold_prefab_name
int	float	float	string	float	string
# Global constants. The game uses row 1. Times in seconds (whole seconds used),
# playerEffectDelayShowTime in milliseconds between a touch and its shot.
1	1.5	3	hitEmpty	80	gold_coin
