#!/usr/bin/env python3
# Clamps every enemy start, move end and explosive position of the settings tables into the
# part of the field that both battle cameras (far and near, as stage.k places them) see on a
# portrait screen at the stage scenes' vertical field of view, with a margin. Designers run it
# after moving cameras or placing new positions: tools/fit_stage_view.py content/Config
import math, re, sys
FOV = 90.0; ASPECT = 640/1136; MARGIN = 0.85
per = math.tan(math.radians(FOV/2))*ASPECT*MARGIN
def band(x):
    far = (10 - per*(17-x), 10 + per*(17-x))
    near = (10.5 - per*(15.2-x), 10.5 + per*(15.2-x))
    return max(far[0], near[0]), min(far[1], near[1])
def fit(pos):
    x, z = pos.split('#')
    xf, zf = float(x), float(z)
    lo, hi = band(xf)
    zn = min(max(zf, lo), hi)
    if abs(zn-zf) < 1e-9: return pos
    s = f"{zn:.1f}"
    return f"{x}#{s.rstrip('0').rstrip('.') if '.' in s else s}"
def fix_table(path, col):
    out=[]; changed=0
    for line in open(path, encoding='utf-8').read().split('\n'):
        if not line or line.startswith('#') or not line.split('\t')[0].isdigit():
            out.append(line); continue
        cells=line.split('\t')
        if col < len(cells) and cells[col]:
            new=','.join(fit(p) if '#' in p else p for p in cells[col].split(','))
            if new!=cells[col]: changed+=1; print(path, cells[0], cells[col], '->', new)
            cells[col]=new
        out.append('\t'.join(cells))
    open(path,'w',encoding='utf-8').write('\n'.join(out))
    return changed
root=sys.argv[1] if len(sys.argv) > 1 else 'content/Config'
fix_table(root+'/stage.k', 3)
fix_table(root+'/enemy.k', 13)
fix_table(root+'/explosive.k', 3)
