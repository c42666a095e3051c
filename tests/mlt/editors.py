#!/usr/bin/env python3
"""The filter pilo_gradient as Kdenlive 22.12 and Shotcut 22.12 start it and save it.

  editors.py check kdenlive|shotcut SOURCE QUERY.txt
      SOURCE's controls against what the filter describes (`melt -query filter=pilo_gradient`, in QUERY.txt):
      every property there once, none else, each with the filter's default and within its range.
  editors.py agree KDENLIVE.xml CONTROLS.js
      Every number both editors show spans the same range and shows the same unit in both.
  editors.py kdenlive-entries ROOT FILTERS.txt
      Kdenlive's list as an install into ROOT makes it: every MLT service of ours (in FILTERS.txt, `melt -query
      filters` with the installed plug-ins) has one description under ROOT's share/kdenlive/effects, and one of
      them alone is listed, the native filter pilo_gradient.
  editors.py project kdenlive|shotcut SOURCE WIDTH HEIGHT FRAMES OUT.mlt ['Name=value'...]
      An MLT project as the editor saves it.

SOURCE is what the editor starts the filter from: Kdenlive's effect description (its defaults) or the Shotcut
panel's controls.js (the table of controls pilo-shotcut-panel writes, whose defaults the panel writes for a new
filter). Each 'Name=value' is a value set by hand,
in the form the editor writes it, and replaces the default. The clip is a colour (#336699) of FRAMES frames
in a WIDTH x HEIGHT profile at 25 fps.

The forms were read from projects the editors saved with the filter applied:
  Kdenlive: lists by choice text, numbers keyframed from frame 0 ('0=500'), points as the box of an
            animatedrect ('0=768 432 384 216'), colours '0xRRGGBBAA', checkboxes '0'/'1'; the filter sits in the
            timeline entry, with mlt_service and kdenlive_id.
  Shotcut:  lists by choice text, numbers plain ('500'), points as a rectangle of no size ('640 360 0 0 1'),
            colours '#RRGGBB', the checkbox 'on'/'off', keyframes with clock times ('00:00:00.400=90'); the
            filter sits on the producer, with mlt_service and shotcut:filter.
"""
import json
import re
import sys
import xml.etree.ElementTree as ET


def number(value):
    """A number as the editors print it: whole numbers without a point."""
    value = float(value)
    return str(int(value)) if value.is_integer() else repr(value)


def kdenlive_defaults(path, width, height):
    values = {}
    for p in ET.parse(path).getroot().iter('parameter'):
        kind, name, default = p.get('type'), p.get('name'), p.get('default')
        if kind == 'animated':
            values[name] = '0=' + default
        elif kind == 'animatedrect':
            parts = default.split()
            if len(parts) != 4 or not all(part.endswith('%') for part in parts):
                sys.exit(f'{name}: box default {default!r} is not four percentages')
            sizes = (width, height, width, height)
            values[name] = '0=' + ' '.join(number(float(part[:-1]) * size / 100) for part, size in zip(parts, sizes))
        elif kind in ('list', 'color', 'bool'):
            values[name] = default
        elif kind == 'readonly' and name.startswith('_'):
            pass  # a heading: Kdenlive sets it, MLT's XML leaves it out of the project
        else:
            sys.exit(f'{name}: a parameter of type {kind!r} this test does not know')
    return values


def shotcut_controls(path):
    """The Shotcut panel's table of controls: controls.js assigns one JSON array to `controls`."""
    text = open(path, encoding='utf-8').read()
    head = 'var controls = '
    if text.count(head) != 1:
        sys.exit(f'{path}: no single assignment {head!r}')
    try:
        table, _ = json.JSONDecoder().raw_decode(text, text.index(head) + len(head))
    except json.JSONDecodeError as e:
        sys.exit(f'{path}: the table of controls is no JSON: {e}')
    if not isinstance(table, list) or not table:
        sys.exit(f'{path}: no controls found')
    return table


def shotcut_defaults(path, width, height):
    values = {}
    for c in shotcut_controls(path):
        name, kind, value = c['name'], c['kind'], c['value']
        if kind == 'point':
            x, y = value
            values[name] = f'{number(x * width)} {number(y * height)} 0 0 1'
        elif kind == 'check':
            values[name] = 'on' if value else 'off'
        elif kind == 'number':
            values[name] = number(value)
        else:
            values[name] = value
    return values


def query_defaults(path):
    """identifier -> (default, minimum, maximum) from melt -query's listing."""
    found, current = {}, None
    for line in open(path, encoding='utf-8'):
        m = re.match(r'  - identifier: "?(.*?)"?$', line.rstrip('\n'))
        if m:
            current = m.group(1)
            found[current] = {}
            continue
        m = re.match(r'    (default|minimum|maximum): "?(.*?)"?$', line.rstrip('\n'))
        if m and current is not None:
            found[current][m.group(1)] = m.group(2)
    if not found:
        sys.exit(f'{path}: melt -query listed no property')
    return found


def percent_point(text):
    """'50%,25%' -> (50.0, 25.0)."""
    x, y = text.split(',')
    return float(x.rstrip('%')), float(y.rstrip('%'))


def hex_color(text):
    """'#FFFFFF', '0xffffffff' -> 'ffffff' (the alpha of the second must be opaque)."""
    text = text.lower()
    if text.startswith('0x') and len(text) == 10 and text.endswith('ff'):
        return text[2:8]
    if text.startswith('#') and len(text) == 7:
        return text[1:]
    sys.exit(f'{text!r} is no opaque colour')


KEYFRAMED = ('animated', 'animatedrect')


def kdenlive_heading(parameters):
    """Faults of the read-only row that names the box's row. Kdenlive 22.12 names no part of that row and lays out
    the keyframable controls in one block under all the others: the heading must be the last of the others, the
    box the first of the block, its property one MLT's XML leaves out (a '_' name) and its value not empty (22.12
    hides an empty read-only row)."""
    headings = [p for p in parameters if p.get('type') == 'readonly']
    boxes = [p for p in parameters if p.get('type') == 'animatedrect']
    if len(headings) != 1 or len(boxes) != 1:
        return [f'{len(headings)} read-only headings for {len(boxes)} boxes, not one for one']
    heading, box = headings[0], boxes[0]
    faults = []
    if not heading.get('name', '').startswith('_'):
        faults.append(f"heading {heading.get('name')!r}: a project would save it (no leading '_')")
    if not heading.get('default'):
        faults.append('heading: no value, Kdenlive would not show it')
    if not heading.findtext('name', '').startswith(box.findtext('name')):
        faults.append(f"heading {heading.findtext('name')!r} does not name {box.findtext('name')!r}")
    others = [p for p in parameters if p.get('type') not in KEYFRAMED]
    keyframed = [p for p in parameters if p.get('type') in KEYFRAMED]
    if others[-1] is not heading:
        faults.append(f"heading: {others[-1].get('name')!r} comes between it and the keyframable controls")
    if keyframed[0] is not box:
        faults.append(f"the box's row is not the first keyframable control but {keyframed[0].get('name')!r}")
    return faults


def check(editor, source, query_path):
    query = query_defaults(query_path)
    ours = {}  # name -> (kind, default as the filter writes it, minimum, maximum)
    faults = []
    if editor == 'kdenlive':
        parameters = list(ET.parse(source).getroot().iter('parameter'))
        faults += kdenlive_heading(parameters)
        for p in parameters:
            kind, name, default = p.get('type'), p.get('name'), p.get('default')
            if kind == 'readonly':
                continue
            if name in ours:
                sys.exit(f'{name}: listed twice')
            if kind == 'animatedrect':
                x, y, w, h = (float(v.rstrip('%')) for v in default.split())
                default = f'{number(x + w / 2)}%,{number(y + h / 2)}%'
            elif kind == 'bool':
                default = 'on' if default == '1' else 'off'
            ours[name] = (kind, default, p.get('min'), p.get('max'))
    else:
        for c in shotcut_controls(source):
            name, kind, value = c['name'], c['kind'], c['value']
            if name in ours:
                sys.exit(f'{name}: listed twice')
            if kind == 'point':
                value = f'{number(value[0] * 100)}%,{number(value[1] * 100)}%'
            elif kind == 'check':
                value = 'on' if value else 'off'
            ours[name] = (kind, str(value), c.get('minimum'), c.get('maximum'))
    # A point's coordinates are properties of their own. Kdenlive's monitor edits one box of an effect: the
    # centre is the box, Start and End are their coordinates; Shotcut has a handle for every point.
    axes = {f'Gradient {point} {axis}' for point in ('Center', 'Start', 'End') for axis in 'XY'}
    if editor == 'kdenlive':
        unlisted = {'Gradient Start', 'Gradient End', 'Gradient Center X', 'Gradient Center Y'}
    else:
        unlisted = axes
    for name in query:
        if name not in ours and name not in unlisted:
            faults.append(f'{name}: the filter reads it, the {editor} controls lack it')
    for name, (kind, default, low, high) in ours.items():
        if name not in query:
            faults.append(f'{name}: no property of the filter')
            continue
        theirs = query[name].get('default', '')
        if kind == 'color':
            same = hex_color(default) == hex_color(theirs)
        elif kind in ('animated', 'number'):
            same = float(default) == float(theirs)
        elif kind in ('animatedrect', 'point'):
            same = percent_point(default) == percent_point(theirs)
        elif kind in ('bool', 'check'):
            same = (default in ('on', '1')) == (theirs in ('on', '1', 'true', 'yes'))
        else:
            same = default == theirs
        if not same:
            faults.append(f'{name}: default {default!r}, the filter\'s {theirs!r}')
        for end, value, inside in (('minimum', low, lambda v, e: v >= e), ('maximum', high, lambda v, e: v <= e)):
            if value is not None and end in query[name] and not inside(float(value), float(query[name][end])):
                faults.append(f'{name}: {end} {value} beyond the filter\'s {query[name][end]}')
    if faults:
        sys.exit('\n'.join(faults))
    print(f'{len(ours)} {editor} controls agree with the filter')


def agree(kdenlive_path, shotcut_path):
    kdenlive = {p.get('name'): p for p in ET.parse(kdenlive_path).getroot().iter('parameter')
                if p.get('type') == 'animated'}
    faults, both = [], 0
    for c in shotcut_controls(shotcut_path):
        p = kdenlive.get(c['name'])
        if c['kind'] != 'number' or p is None:
            continue
        both += 1
        for what, ours, theirs in (('minimum', c['minimum'], float(p.get('min'))),
                                   ('maximum', c['maximum'], float(p.get('max'))),
                                   ('unit', c['suffix'], p.get('suffix', ''))):
            if ours != theirs:
                faults.append(f"{c['name']}: {what} {ours!r} in Shotcut, {theirs!r} in Kdenlive")
    if not both:
        faults.append('no number shown by both editors')
    if faults:
        sys.exit('\n'.join(faults))
    print(f'{both} numbers span the same range in both editors')


def kdenlive_entries(root, filters_path):
    import glob
    import os
    ours = []
    for line in open(filters_path, encoding='utf-8'):
        name = line.strip().lstrip('- ').strip('"')
        if line.startswith('  - ') and 'pilo' in name:
            ours.append(name)
    if 'pilo_gradient' not in ours or 'frei0r.pilo_gradient' not in ours:
        sys.exit(f'MLT finds {ours} of ours; the check needs both the MLT filter and the frei0r plug-in')
    descriptions = {}
    for path in glob.glob(os.path.join(root, '**/share/kdenlive/effects/*.xml'), recursive=True):
        effect = ET.parse(path).getroot()
        descriptions.setdefault(effect.get('tag'), []).append((os.path.basename(path), effect))
    faults, listed = [], []
    for service in ours:
        found = descriptions.get(service, [])
        if len(found) != 1:
            # With none, Kdenlive makes an entry of its own from MLT's metadata.
            faults.append(f'{service}: {len(found)} Kdenlive descriptions installed, not one')
            continue
        name, effect = found[0]
        if effect.get('type') != 'hidden':
            listed.append((service, effect.findtext('name')))
    if listed != [('pilo_gradient', 'Pilo Gradient')]:
        faults.append(f'Kdenlive lists {listed}, not the MLT filter alone')
    if faults:
        sys.exit('\n'.join(faults))
    print(f'Kdenlive lists one Pilo Gradient of {len(ours)} services: the MLT filter')


def project(editor, source, width, height, frames, out, *hand):
    width, height, frames = int(width), int(height), int(frames)
    values = (kdenlive_defaults if editor == 'kdenlive' else shotcut_defaults)(source, width, height)
    for item in hand:
        name, _, value = item.partition('=')
        if name not in values:
            sys.exit(f'{name}: the {editor} source has no such control')
        values[name] = value

    clock = lambda frame: f'00:00:{frame / 25:06.3f}'
    mlt = ET.Element('mlt', LC_NUMERIC='C', version='7.12.0', producer='main_bin')
    ET.SubElement(mlt, 'profile', description='test', width=str(width), height=str(height), progressive='1',
                  sample_aspect_num='1', sample_aspect_den='1', display_aspect_num=str(width),
                  display_aspect_den=str(height), frame_rate_num='25', frame_rate_den='1', colorspace='709')
    ET.SubElement(mlt, 'playlist', id='main_bin')
    producer = ET.SubElement(mlt, 'producer', id='producer0', **{'in': clock(0), 'out': clock(frames - 1)})
    for key, value in (('length', str(frames)), ('eof', 'pause'), ('resource', '0x336699ff'),
                       ('mlt_service', 'color'), ('mlt_image_format', 'rgba')):
        ET.SubElement(producer, 'property', name=key).text = value
    playlist = ET.SubElement(mlt, 'playlist', id='playlist0')
    entry = ET.SubElement(playlist, 'entry', producer='producer0', **{'in': clock(0), 'out': clock(frames - 1)})
    if editor == 'kdenlive':
        holder, tag = entry, [('mlt_service', 'pilo_gradient'), ('kdenlive_id', 'pilo_gradient')]
    else:
        holder, tag = producer, [('mlt_service', 'pilo_gradient'), ('shotcut:filter', 'piloGradient')]
    filter = ET.SubElement(holder, 'filter', id='filter0')
    for key, value in tag + list(values.items()):
        ET.SubElement(filter, 'property', name=key).text = value
    tractor = ET.SubElement(mlt, 'tractor', id='tractor0', **{'in': clock(0), 'out': clock(frames - 1)})
    ET.SubElement(tractor, 'track', producer='playlist0')
    ET.ElementTree(mlt).write(out, encoding='utf-8', xml_declaration=True)


if __name__ == '__main__':
    command, *arguments = sys.argv[1:]
    {'check': check, 'agree': agree, 'kdenlive-entries': kdenlive_entries, 'project': project}[command](*arguments)
