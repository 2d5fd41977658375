#!/usr/bin/python3
# The Ansible module quelt: values of KORVANE.INI set through
# quelt --set --format=json --diff, so that a play shows what changed, its
# diff in --diff mode, and writes nothing in check mode (--dry-run).
# Installed as /usr/share/quelt/ansible/quelt.py; a play finds it with
# ANSIBLE_LIBRARY=/usr/share/quelt/ansible or library= in ansible.cfg.

DOCUMENTATION = r'''
module: quelt
short_description: Set values of the KORVANE start-up file
description:
  - Sets screen attributes of the eight screen elements for one display kind
    and the command window's edit mode in KORVANE.INI, through
    C(quelt --set --format=json). The file is written only when a value
    differs, exactly as the full-screen program's F10 writes it.
  - Supports check mode (C(quelt --dry-run)) and diff mode.
options:
  path:
    description: The KORVANE directory, where KORVANE.INI is or is to be.
    type: path
    required: true
  display:
    description:
      - The display kind whose values are set. Needed with I(values).
    type: str
    choices: [adapter, single, multi]
  values:
    description:
      - Element to value, as C(quelt --set ITEM=VALUE) takes them. An element
        is a letter A-H or a name such as C(cmd-window-frame); a value a
        rendition (adapter 1 7 9 15 112 120, single 7 15 112 120), for
        multi C(15/1) or C(15 on 1), or C(default).
      - With I(state=absent) a list of elements is enough.
    type: raw
    default: {}
  edit_mode:
    description: The command window's edit mode at start.
    type: str
    choices: [insert, replace]
  state:
    description:
      - C(present) puts the values in; C(absent) gives each element named in
        I(values) its built-in value (no line in the file) and, where
        I(edit_mode) is given (either mode), the edit mode its built-in INSERT.
    type: str
    choices: [present, absent]
    default: present
'''

EXAMPLES = r'''
- name: KORVANE colour scheme
  quelt:
    path: /srv/korvane/north
    display: multi
    values: {C: 15/1, output-window: 14 on 1}
    edit_mode: replace
'''

RETURN = r'''
changed: {description: Whether the file was (or in check mode would be) written, type: bool}
created: {description: Whether there was no file yet, type: bool}
changes: {description: "quelt's changes: each item, kind, from, to", type: list}
file: {description: The start-up file, type: str}
msg: {description: What changed, one change after another, or unchanged, type: str}
'''

import json

from ansible.module_utils.basic import AnsibleModule


def arguments(module):
    """The quelt command line for the module's parameters."""
    params = module.params
    values = params['values'] or {}
    if params['state'] == 'absent':
        items = values.keys() if isinstance(values, dict) else values
        values = dict((item, 'default') for item in items)
    elif not isinstance(values, dict):
        module.fail_json(msg='values must map each element to its value')
    edit_mode = params['edit_mode']
    if params['state'] == 'absent' and edit_mode is not None:
        edit_mode = 'insert'
    if not values and edit_mode is None:
        module.fail_json(msg='nothing to set: give values or edit_mode')
    argv = [module.get_bin_path('quelt', required=True), '-C', params['path']]
    if params['display']:
        argv.append('--display=' + params['display'])
    for item, value in values.items():
        argv.append('--set=%s=%s' % (item, value))
    if edit_mode is not None:
        argv.append('--edit-mode=' + edit_mode)
    argv += ['--format=json', '--diff']
    if module.check_mode:
        argv.append('--dry-run')
    return argv


def change_text(change):
    if change['item'] == 'edit-mode':
        return 'edit mode %s -> %s' % (change['from'], change['to'])
    text = '%s %s %s -> %s' % (change['item'], change['kind'], change['from'], change['to'])
    if change.get('fromValue') != str(change['from']) or change.get('toValue') != str(change['to']):
        text += ' (%s -> %s)' % (change['fromValue'], change['toValue'])
    return text


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type='path', required=True),
            display=dict(type='str', choices=['adapter', 'single', 'multi']),
            values=dict(type='raw', default={}),
            edit_mode=dict(type='str', choices=['insert', 'replace']),
            state=dict(type='str', choices=['present', 'absent'], default='present'),
        ),
        supports_check_mode=True,
    )
    argv = arguments(module)
    rc, out, err = module.run_command(argv)
    try:
        answer = json.loads(out)
    except ValueError:
        answer = None
    if rc != 0 or answer is None or answer.get('error'):
        reason = err.strip() or (answer or {}).get('error', {}).get('message') or 'quelt failed'
        # A step after the new file was put in place may fail (the directory
        # not flushed): the file has changed all the same, and says so.
        changed = bool(answer and answer.get('changed') and not module.check_mode)
        module.fail_json(msg=reason, rc=rc, cmd=argv, stdout=out, stderr=err, changed=changed)
    result = dict(changed=answer['changed'], created=answer['created'], changes=answer['changes'],
                  file=answer['file'])
    if answer['changed']:
        parts = (['created KORVANE.INI'] if answer['created'] else []) + [change_text(c) for c in answer['changes']]
        result['msg'] = '; '.join(parts)
        if answer.get('diff'):
            result['diff'] = dict(before=answer['diff']['before'], after=answer['diff']['after'],
                                  before_header=answer['file'], after_header=answer['file'])
    else:
        result['msg'] = 'unchanged'
    module.exit_json(**result)


if __name__ == '__main__':
    main()
