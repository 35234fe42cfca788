<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>DownloadImage</name>
    <message>
        <source>short (fewer than 15 bytes)</source>
        <translation>short (fewer than 15 bytes)</translation>
    </message>
    <message>
        <source>no &apos;$&apos; marker</source>
        <translation>no &apos;$&apos; marker</translation>
    </message>
    <message>
        <source>image cut short: its header declares %1 payload bytes, the file holds only %2 bytes, not even its %3-byte header block</source>
        <translation>image cut short: its header declares %1 payload bytes, the file holds only %2 bytes, not even its %3-byte header block</translation>
    </message>
    <message>
        <source>image cut short: its header declares %1 payload bytes, the file holds %2</source>
        <translation>image cut short: its header declares %1 payload bytes, the file holds %2</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>cannot make the folder %1: %2</source>
        <translation>cannot make the folder %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>no home folder (neither XDG_STATE_HOME nor HOME is set)</source>
        <translation>no home folder (neither XDG_STATE_HOME nor HOME is set)</translation>
    </message>
    <message>
        <source>locked by another program (waited %1 ms)</source>
        <translation>locked by another program (waited %1 ms)</translation>
    </message>
    <message>
        <source>history file %1: cannot open: %2</source>
        <translation>history file %1: cannot open: %2</translation>
    </message>
    <message>
        <source>history file %1: cannot read: %2</source>
        <translation>history file %1: cannot read: %2</translation>
    </message>
    <message>
        <source>history file %1: cannot write: %2</source>
        <translation>history file %1: cannot write: %2</translation>
    </message>
    <message>
        <source>history file %1: %2</source>
        <translation>history file %1: %2</translation>
    </message>
    <message>
        <source>history file %1: cannot be switched to WAL mode</source>
        <translation>history file %1: cannot be switched to WAL mode</translation>
    </message>
    <message>
        <source>history file %1 was written by a newer zentro (layout %2, this one knows %3)</source>
        <translation>history file %1 was written by a newer zentro (layout %2, this one knows %3)</translation>
    </message>
    <message>
        <source>history file %1 is damaged and cannot be renamed: %2</source>
        <translation>history file %1 is damaged and cannot be renamed: %2</translation>
    </message>
    <message>
        <source>history file %1 was damaged: kept as %2, a new one was started</source>
        <translation>history file %1 was damaged: kept as %2, a new one was started</translation>
    </message>
    <message>
        <source>history file %1: not open for writing</source>
        <translation>history file %1: not open for writing</translation>
    </message>
    <message>
        <source>history file %1: not open</source>
        <translation>history file %1: not open</translation>
    </message>
</context>
<context>
    <name>PackageSignature</name>
    <message>
        <source>signature: verified by key %1, trusted comment: %2</source>
        <translation>signature: verified by key %1, trusted comment: %2</translation>
    </message>
    <message>
        <source>signature: not checked (no package key installed)</source>
        <translation>signature: not checked (no package key installed)</translation>
    </message>
    <message>
        <source>signature: refused: %1</source>
        <translation>signature: refused: %1</translation>
    </message>
    <message>
        <source>the key line is not base64</source>
        <translation>the key line is not base64</translation>
    </message>
    <message>
        <source>the key line holds %1 bytes instead of %2</source>
        <translation>the key line holds %1 bytes instead of %2</translation>
    </message>
    <message>
        <source>the signature line is not base64</source>
        <translation>the signature line is not base64</translation>
    </message>
    <message>
        <source>the signature line holds %1 bytes instead of %2</source>
        <translation>the signature line holds %1 bytes instead of %2</translation>
    </message>
    <message>
        <source>the global signature line is not base64</source>
        <translation>the global signature line is not base64</translation>
    </message>
    <message>
        <source>the global signature line holds %1 bytes instead of %2</source>
        <translation>the global signature line holds %1 bytes instead of %2</translation>
    </message>
    <message>
        <source>line %1 has no line end (the file is cut short?)</source>
        <translation>line %1 has no line end (the file is cut short?)</translation>
    </message>
    <message>
        <source>line %1 holds a carriage return (DOS line ends?)</source>
        <translation>line %1 holds a carriage return (DOS line ends?)</translation>
    </message>
    <message>
        <source>%1 line instead of %2</source>
        <translation>%1 line instead of %2</translation>
    </message>
    <message>
        <source>%1 lines instead of %2</source>
        <translation>%1 lines instead of %2</translation>
    </message>
    <message>
        <source>line 1 does not start with &quot;untrusted comment: &quot;</source>
        <translation>line 1 does not start with &quot;untrusted comment: &quot;</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>%1 is longer than %2 bytes</source>
        <translation>%1 is longer than %2 bytes</translation>
    </message>
    <message>
        <source>cannot hold the package in memory: %1</source>
        <translation>cannot hold the package in memory: %1</translation>
    </message>
    <message>
        <source>cannot read the package: %1</source>
        <translation>cannot read the package: %1</translation>
    </message>
    <message>
        <source>cannot seal the package&apos;s copy in memory: %1</source>
        <translation>cannot seal the package&apos;s copy in memory: %1</translation>
    </message>
    <message>
        <source>cannot hash the package</source>
        <translation>cannot hash the package</translation>
    </message>
    <message>
        <source>not an Ed25519 key</source>
        <translation>not an Ed25519 key</translation>
    </message>
    <message>
        <source>unknown signature algorithm</source>
        <translation>unknown signature algorithm</translation>
    </message>
    <message>
        <source>line 3 does not start with &quot;trusted comment: &quot;</source>
        <translation>line 3 does not start with &quot;trusted comment: &quot;</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>an installed package key cannot be read: %1</source>
        <translation>an installed package key cannot be read: %1</translation>
    </message>
    <message>
        <source>signed by key %1, which is not installed</source>
        <translation>signed by key %1, which is not installed</translation>
    </message>
    <message>
        <source>the trusted comment of the signature was changed</source>
        <translation>the trusted comment of the signature was changed</translation>
    </message>
    <message>
        <source>the signature does not match the package (it was changed or damaged)</source>
        <translation>the signature does not match the package (it was changed or damaged)</translation>
    </message>
    <message>
        <source>the signature library does not start</source>
        <translation>the signature library does not start</translation>
    </message>
    <message>
        <source>cannot map the package&apos;s copy in memory: %1</source>
        <translation>cannot map the package&apos;s copy in memory: %1</translation>
    </message>
    <message>
        <source>no signature file %1</source>
        <translation>no signature file %1</translation>
    </message>
    <message>
        <source>the signature file %1 is damaged: %2</source>
        <translation>the signature file %1 is damaged: %2</translation>
    </message>
</context>
<context>
    <name>SerialPort</name>
    <message>
        <source>no parity</source>
        <translation>no parity</translation>
    </message>
    <message>
        <source>odd parity</source>
        <translation>odd parity</translation>
    </message>
    <message>
        <source>even parity</source>
        <translation>even parity</translation>
    </message>
    <message>
        <source>mark parity</source>
        <translation>mark parity</translation>
    </message>
    <message>
        <source>space parity</source>
        <translation>space parity</translation>
    </message>
    <message>
        <source>an unknown parity</source>
        <translation>an unknown parity</translation>
    </message>
    <message>
        <source>1 stop bit</source>
        <translation>1 stop bit</translation>
    </message>
    <message>
        <source>1.5 stop bits</source>
        <translation>1.5 stop bits</translation>
    </message>
    <message>
        <source>2 stop bits</source>
        <translation>2 stop bits</translation>
    </message>
    <message>
        <source>an unknown number of stop bits</source>
        <translation>an unknown number of stop bits</translation>
    </message>
    <message>
        <source>%1 is already open</source>
        <translation>%1 is already open</translation>
    </message>
    <message>
        <source>no serial port is named COM%1</source>
        <translation>no serial port is named COM%1</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 is in use by another program</translation>
    </message>
    <message>
        <source>cannot start the receive thread of %1: %2</source>
        <translation>cannot start the receive thread of %1: %2</translation>
    </message>
    <message>
        <source>%1 is not open</source>
        <translation>%1 is not open</translation>
    </message>
    <message>
        <source>%1 is not a serial line: %2</source>
        <translation>%1 is not a serial line: %2</translation>
    </message>
    <message>
        <source>%1 cannot be set to %2 bit/s, %3 data bits, %4, %5</source>
        <translation>%1 cannot be set to %2 bit/s, %3 data bits, %4, %5</translation>
    </message>
    <message>
        <source>%1 refused its line settings: %2</source>
        <translation>%1 refused its line settings: %2</translation>
    </message>
    <message>
        <source>%1 did not take the speed %2 bit/s</source>
        <translation>%1 did not take the speed %2 bit/s</translation>
    </message>
</context>
<context>
    <name>UartDownload</name>
    <message>
        <source>the serial port is not open</source>
        <translation>the serial port is not open</translation>
    </message>
    <message>
        <source>cannot open COM%1</source>
        <translation>cannot open COM%1</translation>
    </message>
    <message>
        <source>the serial port is not connected</source>
        <translation>the serial port is not connected</translation>
    </message>
    <message>
        <source>no image to send</source>
        <translation>no image to send</translation>
    </message>
    <message>
        <source>Error... (the device did not send its start byte &apos;C&apos;)</source>
        <translation>Error... (the device did not send its start byte &apos;C&apos;)</translation>
    </message>
    <message>
        <source>image cut short</source>
        <translation>image cut short</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%1 (the device took %2 of %3 bytes)</source>
        <translation>%1 (the device took %2 of %3 bytes)</translation>
    </message>
    <message>
        <source>Error: no answer from the device</source>
        <translation>Error: no answer from the device</translation>
    </message>
    <message>
        <source>Error: too many NAKs</source>
        <translation>Error: too many NAKs</translation>
    </message>
    <message>
        <source>Error: download cancelled</source>
        <translation>Error: download cancelled</translation>
    </message>
</context>
<context>
    <name>UpdatePackage</name>
    <message>
        <source>cannot make a temporary folder in %1: %2</source>
        <translation>cannot make a temporary folder in %1: %2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>no folder to unpack into</source>
        <translation>no folder to unpack into</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>cannot open the folder %1: %2</source>
        <translation>cannot open the folder %1: %2</translation>
    </message>
    <message>
        <source>the package directory is short (slot %1)</source>
        <translation>the package directory is short (slot %1)</translation>
    </message>
    <message>
        <source>slot %1: &apos;%2&apos; is not a plain file name</source>
        <translation>slot %1: &apos;%2&apos; is not a plain file name</translation>
    </message>
    <message>
        <source>%1 exists already (not replaced)</source>
        <translation>%1 exists already (not replaced)</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>cannot create %1: %2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>member %1 (&apos;%2&apos;) ends beyond the end of the package</source>
        <translation>member %1 (&apos;%2&apos;) ends beyond the end of the package</translation>
    </message>
    <message>
        <source>a package holds exactly 3 members, not %1</source>
        <translation>a package holds exactly 3 members, not %1</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is longer than 28 bytes</source>
        <translation>member name &apos;%1&apos; is longer than 28 bytes</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is not a plain file name</source>
        <translation>member name &apos;%1&apos; is not a plain file name</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is given twice</source>
        <translation>member name &apos;%1&apos; is given twice</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>member %1 is 4 GiB or larger</source>
        <translation>member %1 is 4 GiB or larger</translation>
    </message>
    <message>
        <source>%1 became shorter while it was packed</source>
        <translation>%1 became shorter while it was packed</translation>
    </message>
</context>
<context>
    <name>UpdateRecord</name>
    <message>
        <source>更新记录：%1<byte value="xd"/>
</source>
        <translation>Update history: %1<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>not sent (the run was stopped)</source>
        <translation>not sent (the run was stopped)</translation>
    </message>
    <message>
        <source>link lost before the image was sent</source>
        <translation>link lost before the image was sent</translation>
    </message>
    <message>
        <source>image missing</source>
        <translation>image missing</translation>
    </message>
    <message>
        <source>image too short</source>
        <translation>image too short</translation>
    </message>
    <message>
        <source>no &apos;$&apos; marker: package of another variant?</source>
        <translation>no &apos;$&apos; marker: package of another variant?</translation>
    </message>
    <message>
        <source>download did not go through</source>
        <translation>download did not go through</translation>
    </message>
</context>
<context>
    <name>UpdateRun</name>
    <message>
        <source>未找到语音文件</source>
        <translation>Voice file not found</translation>
    </message>
    <message>
        <source>语音文件更新失败!<byte value="xd"/>
</source>
        <translation>Voice update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Voice file error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新失败!</source>
        <translation>Voice update failed!</translation>
    </message>
    <message>
        <source>语音文件格式不符合要求，请重新下载。<byte value="xd"/>
</source>
        <translation>Voice file format not valid, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新开始！<byte value="xd"/>
</source>
        <translation>Voice update started!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件</source>
        <translation>Voice file</translation>
    </message>
    <message>
        <source>语音文件更新完成！<byte value="xd"/>
</source>
        <translation>Voice update finished!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新成功!<byte value="xd"/>
</source>
        <translation>Voice updated successfully!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新失败，！<byte value="xd"/>
</source>
        <translation>Voice update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件错误!<byte value="xd"/>
</source>
        <translation>Voice file error!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>Voice file incomplete, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>Voice file incomplete (its header declares %1 bytes of data, the file holds only %2), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>Voice file incomplete (its header declares %1 bytes of data, the file holds only %2 bytes, less than its %3-byte header), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>未找到数据文件</source>
        <translation>Data file not found</translation>
    </message>
    <message>
        <source>数据库文件更新失败!</source>
        <translation>Map update failed!</translation>
    </message>
    <message>
        <source>数据库文件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Map file error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件格式错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Map file format error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件更新开始！<byte value="xd"/>
</source>
        <translation>Map update started!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据文件</source>
        <translation>Map file</translation>
    </message>
    <message>
        <source>数据库文件更新完成！<byte value="xd"/>
</source>
        <translation>Map update finished!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件更新成功!<byte value="xd"/>
</source>
        <translation>Map updated successfully!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库错误更新失败，！<byte value="xd"/>
</source>
        <translation>Map update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件错误!<byte value="xd"/>
</source>
        <translation>Map file error!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>Map file incomplete, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>Map file incomplete (its header declares %1 bytes of data, the file holds only %2), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>Map file incomplete (its header declares %1 bytes of data, the file holds only %2 bytes, less than its %3-byte header), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新失败!</source>
        <translation>Software update failed!</translation>
    </message>
    <message>
        <source>软件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Software error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件格式错误，请重新下载。<byte value="xd"/>
</source>
        <translation>Software format error, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新失败!<byte value="xd"/>
</source>
        <translation>Software update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件更新开始！<byte value="xd"/>
</source>
        <translation>E-dog software update started!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件文件</source>
        <translation>Software file</translation>
    </message>
    <message>
        <source>电子狗软件更新完成！<byte value="xd"/>
</source>
        <translation>E-dog software update finished!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新成功!<byte value="xd"/>
</source>
        <translation>Software updated successfully!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件更新失败，！<byte value="xd"/>
</source>
        <translation>E-dog software update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件错误!<byte value="xd"/>
</source>
        <translation>E-dog software error!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>Software incomplete, please download it again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>Software incomplete (its header declares %1 bytes of data, the file holds only %2), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>Software incomplete (its header declares %1 bytes of data, the file holds only %2 bytes, less than its %3-byte header), update failed!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>         USB没连接
<byte value="xd"/>请检查电子设备与电脑是不是连接正常!</source>
        <translation>         USB not connected
<byte value="xd"/>Please check that the device is properly connected to the computer!</translation>
    </message>
    <message>
        <source>请选择要升级的文件！</source>
        <translation>Please select what to update!</translation>
    </message>
    <message>
        <source>正在解压升级程序...<byte value="xd"/>
</source>
        <translation>Unpacking the update package...<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据与下载工具不配对，请更换数据！</source>
        <translation>The update package does not match this tool, please replace it!</translation>
    </message>
    <message>
        <source>升级程序解压完成！<byte value="xd"/>
</source>
        <translation>Update package unpacked!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>无法创建或写入临时文件夹，请检查TMP所指的文件夹和磁盘空间！</source>
        <translation>Cannot create or write the temporary folder, please check the folder that TMP names and the free disk space!</translation>
    </message>
    <message>
        <source>升级包未经签名验证（未安装升级包公钥）<byte value="xd"/>
</source>
        <translation>Update package signature not checked (no package key installed)<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>升级包签名已验证：%1（密钥 %2）<byte value="xd"/>
</source>
        <translation>Update package signature verified: %1 (key %2)<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>无法验证升级包的签名，拒绝更新！</source>
        <translation>Cannot verify the update package&apos;s signature, update refused!</translation>
    </message>
    <message>
        <source>升级包没有签名文件，拒绝更新！</source>
        <translation>The update package has no signature file, update refused!</translation>
    </message>
    <message>
        <source>升级包的签名文件已损坏，拒绝更新！</source>
        <translation>The update package&apos;s signature file is damaged, update refused!</translation>
    </message>
    <message>
        <source>升级包由未安装的密钥签名，拒绝更新！</source>
        <translation>The update package is signed by a key that is not installed, update refused!</translation>
    </message>
    <message>
        <source>升级包与签名不符（已被修改或损坏），拒绝更新！</source>
        <translation>The update package does not match its signature (changed or damaged), update refused!</translation>
    </message>
    <message>
        <source>升级包签名的可信注释已被修改，拒绝更新！</source>
        <translation>The trusted comment of the update package&apos;s signature was changed, update refused!</translation>
    </message>
    <message>
        <source>升级包公钥文件已损坏，拒绝更新！</source>
        <translation>An update package key file is damaged, update refused!</translation>
    </message>
    <message>
        <source>无法读取升级包，拒绝更新！</source>
        <translation>Cannot read the update package, update refused!</translation>
    </message>
</context>
<context>
    <name>UsbAccess</name>
    <message>
        <source>USB连接状态: 成功</source>
        <translation>USB: connected</translation>
    </message>
    <message>
        <source>USB连接状态: 失败</source>
        <translation>USB: not connected</translation>
    </message>
    <message>
        <source>电子狗设备错误！
</source>
        <translation>E-dog device error!
</translation>
    </message>
</context>
<context>
    <name>UsbDownload</name>
    <message>
        <source>Download cancelled: the device had taken %1 of %2 bytes.</source>
        <translation>Download cancelled: the device had taken %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download cancelled: the device had taken at most %1 of %2 bytes.</source>
        <translation>Download cancelled: the device had taken at most %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device went away after taking %1 of %2 bytes.</source>
        <translation>Download failed: the device went away after taking %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device went away after taking at most %1 of %2 bytes.</source>
        <translation>Download failed: the device went away after taking at most %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes, then it took no data for %3.</source>
        <translation>Download failed: the device took %1 of %2 bytes, then it took no data for %3.</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes, then it took no data for %3.</source>
        <translation>Download failed: the device took at most %1 of %2 bytes, then it took no data for %3.</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes, then it refused the data.</source>
        <translation>Download failed: the device took %1 of %2 bytes, then it refused the data.</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes, then it refused the data.</source>
        <translation>Download failed: the device took at most %1 of %2 bytes, then it refused the data.</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes.</source>
        <translation>Download failed: the device took %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes.</source>
        <translation>Download failed: the device took at most %1 of %2 bytes.</translation>
    </message>
    <message>
        <source>Download failed: the device went away before it took the download header.</source>
        <translation>Download failed: the device went away before it took the download header.</translation>
    </message>
    <message>
        <source>Download failed: the device took no data for %1, not even the download header.</source>
        <translation>Download failed: the device took no data for %1, not even the download header.</translation>
    </message>
    <message>
        <source>Download failed: the device did not take the download header.</source>
        <translation>Download failed: the device did not take the download header.</translation>
    </message>
    <message>
        <source>Download image too short: %1 (%2 bytes; a download image has a 1024-byte header block)
</source>
        <translation>Download image too short: %1 (%2 bytes; a download image has a 1024-byte header block)
</translation>
    </message>
    <message>
        <source>the device did not pass the handshake of variant %1</source>
        <translation>the device did not pass the handshake of variant %1</translation>
    </message>
    <message>
        <source>cannot open the image %1 (not a regular file)</source>
        <translation>cannot open the image %1 (not a regular file)</translation>
    </message>
    <message>
        <source>cannot open the image %1</source>
        <translation>cannot open the image %1</translation>
    </message>
    <message>
        <source>the image %1 is larger than 4 GiB</source>
        <translation>the image %1 is larger than 4 GiB</translation>
    </message>
    <message>
        <source>could not read the whole image %1</source>
        <translation>could not read the whole image %1</translation>
    </message>
    <message>
        <source>no variant keys are installed</source>
        <translation>no variant keys are installed</translation>
    </message>
</context>
<context>
    <name>VariantKeys</name>
    <message>
        <source>缺少加密密钥（variants.ini），无法更新！</source>
        <translation>The variant keys (variants.ini) are missing, cannot update!</translation>
    </message>
    <message>
        <source>the variant key file is larger than %1 bytes</source>
        <translation>the variant key file is larger than %1 bytes</translation>
    </message>
    <message>
        <source>the variant key file is not a regular file</source>
        <translation>the variant key file is not a regular file</translation>
    </message>
    <message>
        <source>cannot open the variant key file</source>
        <translation>cannot open the variant key file</translation>
    </message>
    <message>
        <source>cannot read the variant key file</source>
        <translation>cannot read the variant key file</translation>
    </message>
    <message>
        <source>malformed section header</source>
        <translation>malformed section header</translation>
    </message>
    <message>
        <source>unknown section</source>
        <translation>unknown section</translation>
    </message>
    <message>
        <source>expected key=value</source>
        <translation>expected key=value</translation>
    </message>
    <message>
        <source>identity keys are 1 to 8</source>
        <translation>identity keys are 1 to 8</translation>
    </message>
    <message>
        <source>identity given twice</source>
        <translation>identity given twice</translation>
    </message>
    <message>
        <source>an identity must be exactly 15 characters</source>
        <translation>an identity must be exactly 15 characters</translation>
    </message>
    <message>
        <source>an identity holds printable ASCII characters 0x21 to 0x7E only</source>
        <translation>an identity holds printable ASCII characters 0x21 to 0x7E only</translation>
    </message>
    <message>
        <source>the handshake section holds table= only</source>
        <translation>the handshake section holds table= only</translation>
    </message>
    <message>
        <source>the table must be 512 hexadecimal digits</source>
        <translation>the table must be 512 hexadecimal digits</translation>
    </message>
    <message>
        <source>key outside a section</source>
        <translation>key outside a section</translation>
    </message>
    <message>
        <source>identity %1 is missing</source>
        <translation>identity %1 is missing</translation>
    </message>
    <message>
        <source>the handshake table is missing</source>
        <translation>the handshake table is missing</translation>
    </message>
</context>
<context>
    <name>zentro-tool send</name>
    <message>
        <source>%1 left</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>%1/%2 bytes</source>
        <translation>%1/%2 bytes</translation>
    </message>
    <message>
        <source>cannot open the image</source>
        <translation>cannot open the image</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>not a download image: %1</source>
        <translation>not a download image: %1</translation>
    </message>
    <message>
        <source>e-flash</source>
        <translation>e-flash</translation>
    </message>
    <message>
        <source>Serial flash</source>
        <translation>Serial flash</translation>
    </message>
    <message>
        <source>NAND flash</source>
        <translation>NAND flash</translation>
    </message>
    <message>
        <source>unknown flash</source>
        <translation>unknown flash</translation>
    </message>
    <message>
        <source>--port takes a name COM1 to COM255</source>
        <translation>--port takes a name COM1 to COM255</translation>
    </message>
    <message>
        <source>--baud takes a line speed such as 115200, 57600 or 9600</source>
        <translation>--baud takes a line speed such as 115200, 57600 or 9600</translation>
    </message>
    <message>
        <source>%1: USB, %2, variant %3</source>
        <translation>%1: USB, %2, variant %3</translation>
    </message>
    <message>
        <source>%1: sent %2 payload bytes (%3)</source>
        <translation>%1: sent %2 payload bytes (%3)</translation>
    </message>
    <message>
        <source>no serial port found (give --port COMn)</source>
        <translation>no serial port found (give --port COMn)</translation>
    </message>
    <message>
        <source>no serial port found</source>
        <translation>no serial port found</translation>
    </message>
    <message>
        <source>%1: serial line COM%2 at %3 bit/s, %4</source>
        <translation>%1: serial line COM%2 at %3 bit/s, %4</translation>
    </message>
    <message>
        <source>%1: sent</source>
        <translation>%1: sent</translation>
    </message>
    <message>
        <source>send: %1 of %2 image(s) did not reach the device</source>
        <translation>send: %1 of %2 image(s) did not reach the device</translation>
    </message>
</context>
<context>
    <name>zentro-tool update</name>
    <message>
        <source>%1 left</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>voice</source>
        <translation>voice</translation>
    </message>
    <message>
        <source>map</source>
        <translation>map</translation>
    </message>
    <message>
        <source>software</source>
        <translation>software</translation>
    </message>
    <message>
        <source>failed (%1)</source>
        <translation>failed (%1)</translation>
    </message>
    <message>
        <source>not run</source>
        <translation>not run</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>passed</translation>
    </message>
    <message>
        <source>link lost</source>
        <translation>link lost</translation>
    </message>
    <message>
        <source>stopping once the image being sent has finished (again to end at once)</source>
        <translation>stopping once the image being sent has finished (again to end at once)</translation>
    </message>
    <message>
        <source>refused %1: %2</source>
        <translation>refused %1: %2</translation>
    </message>
    <message>
        <source>station: waiting for device %1 (plug it in; Ctrl-C ends the station)</source>
        <translation>station: waiting for device %1 (plug it in; Ctrl-C ends the station)</translation>
    </message>
    <message>
        <source>station: device %1 plugged in</source>
        <translation>station: device %1 plugged in</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 passed</source>
        <translation>%1 passed</translation>
    </message>
    <message>
        <source>%1 failed (%2)</source>
        <translation>%1 failed (%2)</translation>
    </message>
    <message>
        <source>device %1: passed (%2, %3 s): %4</source>
        <translation>device %1: passed (%2, %3 s): %4</translation>
    </message>
    <message>
        <source>device %1: failed (%2, %3 s): %4</source>
        <translation>device %1: failed (%2, %3 s): %4</translation>
    </message>
    <message>
        <source>station: unplug device %1</source>
        <translation>station: unplug device %1</translation>
    </message>
    <message>
        <source>station: device %1 unplugged</source>
        <translation>station: device %1 unplugged</translation>
    </message>
    <message>
        <source>--port takes a name like COM3</source>
        <translation>--port takes a name like COM3</translation>
    </message>
    <message>
        <source>--baud takes a line speed such as 115200, 57600 or 9600</source>
        <translation>--baud takes a line speed such as 115200, 57600 or 9600</translation>
    </message>
    <message>
        <source>--count goes with --watch</source>
        <translation>--count goes with --watch</translation>
    </message>
    <message>
        <source>--count takes a number of devices from 1 to 1000000</source>
        <translation>--count takes a number of devices from 1 to 1000000</translation>
    </message>
    <message>
        <source>cannot load the USB library libZorvexUSB.so: the station would never find a device</source>
        <translation>cannot load the USB library libZorvexUSB.so: the station would never find a device</translation>
    </message>
    <message>
        <source>station: %1 device, %2 passed, %3 failed (stopped)</source>
        <translation>station: %1 device, %2 passed, %3 failed (stopped)</translation>
    </message>
    <message>
        <source>station: %1 devices, %2 passed, %3 failed (stopped)</source>
        <translation>station: %1 devices, %2 passed, %3 failed (stopped)</translation>
    </message>
    <message>
        <source>station: %1 device, %2 passed, %3 failed</source>
        <translation>station: %1 device, %2 passed, %3 failed</translation>
    </message>
    <message>
        <source>station: %1 devices, %2 passed, %3 failed</source>
        <translation>station: %1 devices, %2 passed, %3 failed</translation>
    </message>
    <message>
        <source>update passed</source>
        <translation>update passed</translation>
    </message>
    <message>
        <source>update failed</source>
        <translation>update failed</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
</context>
</TS>
