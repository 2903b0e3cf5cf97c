// The exports of groupcmd and the class identifiers of its eight commands.
//
//   DllGetClassObject, DllCanUnloadNow   the commands' class factories and the unload test
//   ZDllCommandActive                    whether a command is offered for the current selection
#pragma once

#include "platform/com/comserver.h"
#include "platform/framework/interfaces.h"

// {0C3A5E21-7B94-4F6D-8E10-4A2C9B7D5E01} and the seven that follow in the first word's last digit.
inline constexpr CLSID CLSID_ZAddToGroupCommand{
    0x0c3a5e21, 0x7b94, 0x4f6d, {0x8e, 0x10, 0x4a, 0x2c, 0x9b, 0x7d, 0x5e, 0x01}};
inline constexpr CLSID CLSID_ZRemoveFromGroupCommand{
    0x0c3a5e22, 0x7b94, 0x4f6d, {0x8e, 0x10, 0x4a, 0x2c, 0x9b, 0x7d, 0x5e, 0x01}};
inline constexpr CLSID CLSID_ZUngroupCommand{
    0x0c3a5e23, 0x7b94, 0x4f6d, {0x8e, 0x10, 0x4a, 0x2c, 0x9b, 0x7d, 0x5e, 0x01}};
inline constexpr CLSID CLSID_ZMakeGroupCommand{
    0x0c3a5e24, 0x7b94, 0x4f6d, {0x8e, 0x10, 0x4a, 0x2c, 0x9b, 0x7d, 0x5e, 0x01}};
inline constexpr CLSID CLSID_ZMoveLaterCommand{
    0x0c3a5e25, 0x7b94, 0x4f6d, {0x8e, 0x10, 0x4a, 0x2c, 0x9b, 0x7d, 0x5e, 0x01}};
inline constexpr CLSID CLSID_ZMoveToEndCommand{
    0x0c3a5e26, 0x7b94, 0x4f6d, {0x8e, 0x10, 0x4a, 0x2c, 0x9b, 0x7d, 0x5e, 0x01}};
inline constexpr CLSID CLSID_ZMoveEarlierCommand{
    0x0c3a5e27, 0x7b94, 0x4f6d, {0x8e, 0x10, 0x4a, 0x2c, 0x9b, 0x7d, 0x5e, 0x01}};
inline constexpr CLSID CLSID_ZMoveToStartCommand{
    0x0c3a5e28, 0x7b94, 0x4f6d, {0x8e, 0x10, 0x4a, 0x2c, 0x9b, 0x7d, 0x5e, 0x01}};

inline constexpr const CLSID *groupcmd_classes[] = {
    &CLSID_ZAddToGroupCommand, &CLSID_ZRemoveFromGroupCommand, &CLSID_ZUngroupCommand,     &CLSID_ZMakeGroupCommand,
    &CLSID_ZMoveLaterCommand,  &CLSID_ZMoveToEndCommand,       &CLSID_ZMoveEarlierCommand, &CLSID_ZMoveToStartCommand};

// Whether the command of class *command is offered: the third argument is the view's context,
// the others are not used. TRUE when the selection cannot be reached, and for any other class.
using ZDllCommandActiveFn = BOOL (*)(void *, void *, IZViewContext *context, const CLSID *command, void *, void *,
                                     void *, void *, void *);
COM_EXPORT BOOL ZDllCommandActive(void *, void *, IZViewContext *context, const CLSID *command, void *, void *, void *,
                                  void *, void *);
COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out);
COM_EXPORT HRESULT DllCanUnloadNow();
