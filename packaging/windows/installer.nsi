; The 64-bit Windows installer: the VST3 bundle and the CLAP module into the 64-bit Common Files
; folder, the VST3 presets into %PROGRAMDATA%, an uninstaller registered under the installed
; programs. Built by scripts/release.sh:
;   makensis -DVERSION=x.y.z -DSIZE_KB=<installed size> -DSTAGE=<folder with the plug-ins>
;            -DOUTFILE=<setup.exe> installer.nsi
; /S installs and uninstalls silently.

; A 64-bit installer: it runs where the module does, also in a Wine without 32-bit support. On
; 32-bit Windows, Windows itself refuses to start it ("not compatible with the version of Windows
; you're running"); the check in .onInit speaks for any 32-bit view it might still start in.
Target amd64-unicode
SetCompressor /SOLID lzma
; No build-machine file times in the installer: the same inputs give the same bytes.
SetDateSave off

!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "OrtelStereoCompressor"
!define PUBLISHER "Veltrane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Where the uninstaller lives; the plug-ins go where hosts look for them.
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; One line per plug-in format: <name>.<ext> (a bundle folder or a single file) into
; <Common Files>\<FOLDER>.
!macro Formats DO
  !insertmacro ${DO} VST3 vst3
  !insertmacro ${DO} CLAP clap
!macroend

!macro InstallFormat FOLDER EXT
  SetOutPath "$COMMONFILES64\${FOLDER}"
  File /r "${STAGE}/${PRODUCT}.${EXT}"
!macroend

!macro RemoveFormat FOLDER EXT
  RMDir /r "$COMMONFILES64\${FOLDER}\${PRODUCT}.${EXT}"
  Delete "$COMMONFILES64\${FOLDER}\${PRODUCT}.${EXT}"
  ; The format folder only if nothing else is in it.
  RMDir "$COMMONFILES64\${FOLDER}"
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} is a 64-bit plug-in and needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "${PRODUCT}"
  !insertmacro Formats InstallFormat
  ; The VST3 factory presets where hosts look for a vendor's: %PROGRAMDATA%\VST3 Presets.
  SetShellVarContext all
  SetOutPath "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}"
  File "${STAGE}/VST3 Presets/${PUBLISHER}/${PRODUCT}/*.vstpreset"
  SetShellVarContext current

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  !insertmacro Formats RemoveFormat
  SetShellVarContext all
  Delete "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}\*.vstpreset"
  RMDir "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}"
  RMDir "$APPDATA\VST3 Presets\${PUBLISHER}"
  RMDir "$APPDATA\VST3 Presets"
  SetShellVarContext current
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${PUBLISHER}"
SectionEnd
