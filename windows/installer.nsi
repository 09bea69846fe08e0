; The Windows installer, made from the zip's folder by makensis (NSIS):
;   makensis -DVERSION=1.0.0 -DPUBLISHER=name -DICON=program.ico -DOUT=setup.exe
;            -DFILES=files.nsh installer.nsi
; FILES lists the folder's files (make_installer_lists.cmake writes it): they are installed, and
; the uninstaller removes those and nothing else, so a ROM image kept in the folder stays.
; A 64-bit installer, as the programs are: it runs wherever they do, also under a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
Name "Vornic Editor ${VERSION}"
OutFile "${OUT}"
; The installer and the uninstaller show the program's own icon.
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Vornic Editor"
InstallDirRegKey HKLM "Software\Vornic Editor" "InstallDir"
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vornic Editor"
!include "FileFunc.nsh"

; 1 when the program went into a folder that was there before, other than as an earlier
; install of it: the user's, which the uninstaller leaves however empty. The folder the
; installer made goes once the uninstaller has taken its files out (and no file of the user's
; is left in it).
Var usersFolder

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Vornic Editor"
    SetShellVarContext all
    ReadRegDWORD $usersFolder HKLM "Software\Vornic Editor" "UsersFolder"
    ReadRegStr $0 HKLM "Software\Vornic Editor" "InstallDir"
    StrCmp $0 $INSTDIR folderKnown
    StrCpy $usersFolder 0
    IfFileExists "$INSTDIR\*.*" 0 folderKnown
    StrCpy $usersFolder 1
folderKnown:
    !define INSTALL
    !include "${FILES}"
    !undef INSTALL
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "Software\Vornic Editor" "InstallDir" "$INSTDIR"
    WriteRegDWORD HKLM "Software\Vornic Editor" "UsersFolder" "$usersFolder"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vornic Editor"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    ; In KiB, as the list of programs shows the size.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vornic-editor.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; Started from the menu, the editor works in the Documents folder of whoever starts it. The
    ; shortcut is every user's, so its folder is the one Windows expands at each start: $DOCUMENTS
    ; here would be the public Documents, and SetOutPath would make the folder now.
    StrCpy $OUTDIR "%USERPROFILE%\Documents"
    CreateShortcut "$SMPROGRAMS\Vornic Editor.lnk" "$INSTDIR\vornic-editor.exe"
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Vornic Editor.lnk"
    !include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    ReadRegDWORD $usersFolder HKLM "Software\Vornic Editor" "UsersFolder"
    ; Not the working folder while it goes: a process's working folder cannot be removed.
    SetOutPath "$TEMP"
    StrCmp $usersFolder 1 +2
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\Vornic Editor"
SectionEnd
