#!/usr/bin/python3
"""screen_reader.py STEP [ARGS]: reads the running program through AT-SPI,
as a screen reader (Orca) reads it, and checks what it hears; desktop_test.sh
calls it on a private session bus. STEP is one of:

  start          the editor holds the catalogue query, the log is empty,
                 the navigator's buttons have their names
  after-run      the log holds the statement that ran, the grid's first cell
                 its value under its column title
  cell TITLE VALUE
                 the grid's first cell reads VALUE under the column title
                 TITLE
  error-box      the error box reads the database's message
  box-text       prints the text of the error box, a label a line; nothing
                 while there is none
  point BOX N    prints the screen position of the middle of character N of
                 the text box named BOX ("SQL" or "Eseménynapló")
  text BOX       prints the text of the text box named BOX

Exits 1 with the reason when what it hears differs.
"""
import sys
import time

import pyatspi

CATALOGUE = ('select rdb$relation_name as Tables\nfrom rdb$relations\n'
             'where rdb$relation_name not like "RDB$%"')


def fail(message):
    print('FAIL (screen reader): ' + message, file=sys.stderr)
    sys.exit(1)


def application(name='lekerdez', seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    fail('no application %r on the accessibility bus' % name)


def role_of(node):
    # AT-SPI 2.56 (Debian 13) names the push button's role "button".
    role = node.getRoleName()
    return 'push button' if role == 'button' else role


def found(root, role, name=None):
    return pyatspi.findAllDescendants(
        root, lambda n: role_of(n) == role and (name is None or n.name == name))


def only(root, role, name=None):
    nodes = found(root, role, name)
    if len(nodes) != 1:
        fail('%d objects of role %r named %r, not one' % (len(nodes), role, name))
    return nodes[0]


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def text_of(node):
    return node.queryText().getText(0, -1)


def eventually(check, seconds=15):
    """check() returns None when satisfied, else what is wrong; waits for it."""
    deadline = time.monotonic() + seconds
    while True:
        wrong = check()
        if wrong is None:
            return
        if time.monotonic() > deadline:
            fail(wrong)
        time.sleep(0.2)


def text_box(app, name, editable):
    box = only(app, 'text', name)
    have = states(box)
    if 'multi line' not in have:
        fail('%s is not multi-line: %s' % (name, sorted(have)))
    if editable != ('editable' in have) or editable == ('read only' in have):
        fail('%s should be %s: %s' % (name, 'editable' if editable else 'read only',
                                       sorted(have)))
    if editable != ('EditableText' in box.get_interfaces()):
        fail('%s offers %s' % (name, box.get_interfaces()))
    return box


def start(app):
    editor = text_box(app, 'SQL', editable=True)
    if text_of(editor) != CATALOGUE:
        fail('the editor reads %r' % text_of(editor))
    text = editor.queryText()
    line = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
    if line[0] != 'select rdb$relation_name as Tables':
        fail('the editor\'s first line reads %r' % (line,))
    log = text_box(app, 'Eseménynapló', editable=False)
    if text_of(log) != '':
        fail('the log reads %r' % text_of(log))
    navigator = only(app, 'filler', 'Lista')
    names = [b.name for b in found(navigator, 'push button')]
    if names != ['Első', 'Előző', 'Következő', 'Utolsó']:
        fail('the navigator\'s buttons are %r' % names)
    hints = [b.description for b in found(navigator, 'push button') if b.description]
    if hints:
        fail('the navigator\'s buttons have hints %r' % hints)


def first_cell(app, title_text, value):
    grid = only(app, 'table').queryTable()

    def heard():
        if grid.nRows < 1 or grid.nColumns < 1:
            return 'the grid has %d rows, %d columns' % (grid.nRows, grid.nColumns)
        title = grid.getColumnHeader(0)
        cell = grid.getAccessibleAt(0, 0)
        said = (title.name if title else None, grid.getColumnDescription(0),
                cell.getRoleName(), cell.name)
        if said != (title_text, title_text, 'table cell', value):
            return 'the grid\'s first cell reads %r' % (said,)
        return None
    eventually(heard)


def after_run(app, statement='select osszeg from szamla'):
    log = only(app, 'text', 'Eseménynapló')
    eventually(lambda: None if text_of(log) == '\n' + statement
               else 'the log reads %r' % text_of(log))
    first_cell(app, 'OSSZEG', '123,45')


def error_box(app):
    def box():
        alerts = [w for w in app if w is not None and w.getRoleName() == 'alert']
        if len(alerts) != 1:
            return '%d error boxes' % len(alerts)
        if alerts[0].name != 'lekerdez':
            return 'the box is named %r' % alerts[0].name
        said = ' '.join(label.name for label in found(alerts[0], 'label'))
        if 'Column unknown' not in said or 'NINCS' not in said:
            return 'the box reads %r' % said
        if [b.name for b in found(alerts[0], 'push button')] != ['OK']:
            return 'the box\'s buttons are %r' % [b.name for b in found(alerts[0], 'push button')]
        return None
    eventually(box)


def box_text(app):
    for window in app:
        if window is not None and window.getRoleName() == 'alert':
            print('\n'.join(label.name for label in found(window, 'label') if label.name))


def point(app, name, offset):
    text = only(app, 'text', name).queryText()
    x, y, width, height = text.getCharacterExtents(int(offset), pyatspi.DESKTOP_COORDS)
    if width <= 0 or height <= 0:
        fail('character %s of %s has no box: %r' % (offset, name, (x, y, width, height)))
    print(x + width // 2, y + height // 2)


def main():
    step = sys.argv[1]
    app = application()
    if step == 'start':
        start(app)
    elif step == 'after-run':
        after_run(app)
    elif step == 'cell':
        first_cell(app, sys.argv[2], sys.argv[3])
    elif step == 'error-box':
        error_box(app)
    elif step == 'box-text':
        box_text(app)
    elif step == 'point':
        point(app, sys.argv[2], sys.argv[3])
    elif step == 'text':
        print(text_of(only(app, 'text', sys.argv[2])), end='')
    else:
        fail('unknown step %r' % step)


if __name__ == '__main__':
    main()
