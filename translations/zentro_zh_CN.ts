<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>DownloadImage</name>
    <message>
        <source>short (fewer than 15 bytes)</source>
        <translation>过短（不足 15 字节）</translation>
    </message>
    <message>
        <source>no &apos;$&apos; marker</source>
        <translation>没有 &apos;$&apos; 标记</translation>
    </message>
    <message>
        <source>image cut short: its header declares %1 payload bytes, the file holds only %2 bytes, not even its %3-byte header block</source>
        <translation>镜像文件不完整：文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头</translation>
    </message>
    <message>
        <source>image cut short: its header declares %1 payload bytes, the file holds %2</source>
        <translation>镜像文件不完整：文件头声明 %1 字节数据，文件只有 %2 字节</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>cannot make the folder %1: %2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>no home folder (neither XDG_STATE_HOME nor HOME is set)</source>
        <translation>没有主文件夹（XDG_STATE_HOME 和 HOME 都未设置）</translation>
    </message>
    <message>
        <source>locked by another program (waited %1 ms)</source>
        <translation>被其他程序锁定（已等待 %1 毫秒）</translation>
    </message>
    <message>
        <source>history file %1: cannot open: %2</source>
        <translation>更新记录文件 %1：无法打开：%2</translation>
    </message>
    <message>
        <source>history file %1: cannot read: %2</source>
        <translation>更新记录文件 %1：无法读取：%2</translation>
    </message>
    <message>
        <source>history file %1: cannot write: %2</source>
        <translation>更新记录文件 %1：无法写入：%2</translation>
    </message>
    <message>
        <source>history file %1: %2</source>
        <translation>更新记录文件 %1：%2</translation>
    </message>
    <message>
        <source>history file %1: cannot be switched to WAL mode</source>
        <translation>更新记录文件 %1：无法切换到 WAL 模式</translation>
    </message>
    <message>
        <source>history file %1 was written by a newer zentro (layout %2, this one knows %3)</source>
        <translation>更新记录文件 %1 由较新版本的 zentro 写入（格式 %2，本程序只认识格式 %3）</translation>
    </message>
    <message>
        <source>history file %1 is damaged and cannot be renamed: %2</source>
        <translation>更新记录文件 %1 已损坏，且无法改名：%2</translation>
    </message>
    <message>
        <source>history file %1 was damaged: kept as %2, a new one was started</source>
        <translation>更新记录文件 %1 已损坏：已保留为 %2，并新建了一个</translation>
    </message>
    <message>
        <source>history file %1: not open for writing</source>
        <translation>更新记录文件 %1：未以写入方式打开</translation>
    </message>
    <message>
        <source>history file %1: not open</source>
        <translation>更新记录文件 %1：未打开</translation>
    </message>
</context>
<context>
    <name>PackageSignature</name>
    <message>
        <source>signature: verified by key %1, trusted comment: %2</source>
        <translation>签名：已由密钥 %1 验证，可信注释：%2</translation>
    </message>
    <message>
        <source>signature: not checked (no package key installed)</source>
        <translation>签名：未验证（未安装升级包公钥）</translation>
    </message>
    <message>
        <source>signature: refused: %1</source>
        <translation>签名：拒绝：%1</translation>
    </message>
    <message>
        <source>the key line is not base64</source>
        <translation>密钥行不是 base64 编码</translation>
    </message>
    <message>
        <source>the key line holds %1 bytes instead of %2</source>
        <translation>密钥行有 %1 字节，应为 %2 字节</translation>
    </message>
    <message>
        <source>the signature line is not base64</source>
        <translation>签名行不是 base64 编码</translation>
    </message>
    <message>
        <source>the signature line holds %1 bytes instead of %2</source>
        <translation>签名行有 %1 字节，应为 %2 字节</translation>
    </message>
    <message>
        <source>the global signature line is not base64</source>
        <translation>全局签名行不是 base64 编码</translation>
    </message>
    <message>
        <source>the global signature line holds %1 bytes instead of %2</source>
        <translation>全局签名行有 %1 字节，应为 %2 字节</translation>
    </message>
    <message>
        <source>line %1 has no line end (the file is cut short?)</source>
        <translation>第 %1 行没有行尾（文件不完整？）</translation>
    </message>
    <message>
        <source>line %1 holds a carriage return (DOS line ends?)</source>
        <translation>第 %1 行含有回车符（DOS 行尾？）</translation>
    </message>
    <message>
        <source>%1 line instead of %2</source>
        <translation>只有 %1 行，应为 %2 行</translation>
    </message>
    <message>
        <source>%1 lines instead of %2</source>
        <translation>有 %1 行，应为 %2 行</translation>
    </message>
    <message>
        <source>line 1 does not start with &quot;untrusted comment: &quot;</source>
        <translation>第 1 行不是以 &quot;untrusted comment: &quot; 开头</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>%1 is longer than %2 bytes</source>
        <translation>%1 超过 %2 字节</translation>
    </message>
    <message>
        <source>cannot hold the package in memory: %1</source>
        <translation>无法把升级包保存在内存中：%1</translation>
    </message>
    <message>
        <source>cannot read the package: %1</source>
        <translation>无法读取升级包：%1</translation>
    </message>
    <message>
        <source>cannot seal the package&apos;s copy in memory: %1</source>
        <translation>无法封存内存中的升级包副本：%1</translation>
    </message>
    <message>
        <source>cannot hash the package</source>
        <translation>无法计算升级包的哈希值</translation>
    </message>
    <message>
        <source>not an Ed25519 key</source>
        <translation>不是 Ed25519 密钥</translation>
    </message>
    <message>
        <source>unknown signature algorithm</source>
        <translation>未知的签名算法</translation>
    </message>
    <message>
        <source>line 3 does not start with &quot;trusted comment: &quot;</source>
        <translation>第 3 行不是以 &quot;trusted comment: &quot; 开头</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>an installed package key cannot be read: %1</source>
        <translation>无法读取已安装的升级包公钥：%1</translation>
    </message>
    <message>
        <source>signed by key %1, which is not installed</source>
        <translation>由未安装的密钥 %1 签名</translation>
    </message>
    <message>
        <source>the trusted comment of the signature was changed</source>
        <translation>签名的可信注释已被修改</translation>
    </message>
    <message>
        <source>the signature does not match the package (it was changed or damaged)</source>
        <translation>签名与升级包不符（升级包已被修改或损坏）</translation>
    </message>
    <message>
        <source>the signature library does not start</source>
        <translation>签名库无法启动</translation>
    </message>
    <message>
        <source>cannot map the package&apos;s copy in memory: %1</source>
        <translation>无法映射内存中的升级包副本：%1</translation>
    </message>
    <message>
        <source>no signature file %1</source>
        <translation>没有签名文件 %1</translation>
    </message>
    <message>
        <source>the signature file %1 is damaged: %2</source>
        <translation>签名文件 %1 已损坏：%2</translation>
    </message>
</context>
<context>
    <name>SerialPort</name>
    <message>
        <source>no parity</source>
        <translation>无校验</translation>
    </message>
    <message>
        <source>odd parity</source>
        <translation>奇校验</translation>
    </message>
    <message>
        <source>even parity</source>
        <translation>偶校验</translation>
    </message>
    <message>
        <source>mark parity</source>
        <translation>标记校验</translation>
    </message>
    <message>
        <source>space parity</source>
        <translation>空格校验</translation>
    </message>
    <message>
        <source>an unknown parity</source>
        <translation>未知的校验方式</translation>
    </message>
    <message>
        <source>1 stop bit</source>
        <translation>1 个停止位</translation>
    </message>
    <message>
        <source>1.5 stop bits</source>
        <translation>1.5 个停止位</translation>
    </message>
    <message>
        <source>2 stop bits</source>
        <translation>2 个停止位</translation>
    </message>
    <message>
        <source>an unknown number of stop bits</source>
        <translation>未知的停止位数</translation>
    </message>
    <message>
        <source>%1 is already open</source>
        <translation>%1 已经打开</translation>
    </message>
    <message>
        <source>no serial port is named COM%1</source>
        <translation>没有名为 COM%1 的串口</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 正被其他程序使用</translation>
    </message>
    <message>
        <source>cannot start the receive thread of %1: %2</source>
        <translation>无法启动 %1 的接收线程：%2</translation>
    </message>
    <message>
        <source>%1 is not open</source>
        <translation>%1 未打开</translation>
    </message>
    <message>
        <source>%1 is not a serial line: %2</source>
        <translation>%1 不是串口：%2</translation>
    </message>
    <message>
        <source>%1 cannot be set to %2 bit/s, %3 data bits, %4, %5</source>
        <translation>%1 无法设置为 %2 bit/s、%3 个数据位、%4、%5</translation>
    </message>
    <message>
        <source>%1 refused its line settings: %2</source>
        <translation>%1 拒绝了串口设置：%2</translation>
    </message>
    <message>
        <source>%1 did not take the speed %2 bit/s</source>
        <translation>%1 不接受速率 %2 bit/s</translation>
    </message>
</context>
<context>
    <name>UartDownload</name>
    <message>
        <source>the serial port is not open</source>
        <translation>串口未打开</translation>
    </message>
    <message>
        <source>cannot open COM%1</source>
        <translation>无法打开 COM%1</translation>
    </message>
    <message>
        <source>the serial port is not connected</source>
        <translation>串口未连接</translation>
    </message>
    <message>
        <source>no image to send</source>
        <translation>没有要发送的镜像文件</translation>
    </message>
    <message>
        <source>Error... (the device did not send its start byte &apos;C&apos;)</source>
        <translation>Error...（设备没有发送起始字节 &apos;C&apos;）</translation>
    </message>
    <message>
        <source>image cut short</source>
        <translation>镜像文件不完整</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>%1 (the device took %2 of %3 bytes)</source>
        <translation>%1（设备已接收 %3 字节中的 %2 字节）</translation>
    </message>
    <message>
        <source>Error: no answer from the device</source>
        <translation>错误：设备没有应答</translation>
    </message>
    <message>
        <source>Error: too many NAKs</source>
        <translation>错误：NAK 次数过多</translation>
    </message>
    <message>
        <source>Error: download cancelled</source>
        <translation>错误：下载已取消</translation>
    </message>
</context>
<context>
    <name>UpdatePackage</name>
    <message>
        <source>cannot make a temporary folder in %1: %2</source>
        <translation>无法在 %1 中创建临时文件夹：%2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>no folder to unpack into</source>
        <translation>没有可解压到的文件夹</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>cannot open the folder %1: %2</source>
        <translation>无法打开文件夹 %1：%2</translation>
    </message>
    <message>
        <source>the package directory is short (slot %1)</source>
        <translation>升级包目录不完整（目录项 %1）</translation>
    </message>
    <message>
        <source>slot %1: &apos;%2&apos; is not a plain file name</source>
        <translation>目录项 %1：&apos;%2&apos; 不是普通文件名</translation>
    </message>
    <message>
        <source>%1 exists already (not replaced)</source>
        <translation>%1 已存在（未替换）</translation>
    </message>
    <message>
        <source>cannot create %1: %2</source>
        <translation>无法创建 %1：%2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>member %1 (&apos;%2&apos;) ends beyond the end of the package</source>
        <translation>成员 %1（&apos;%2&apos;）超出了升级包的末尾</translation>
    </message>
    <message>
        <source>a package holds exactly 3 members, not %1</source>
        <translation>升级包必须正好有 3 个成员，而不是 %1 个</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is longer than 28 bytes</source>
        <translation>成员名 &apos;%1&apos; 超过 28 字节</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is not a plain file name</source>
        <translation>成员名 &apos;%1&apos; 不是普通文件名</translation>
    </message>
    <message>
        <source>member name &apos;%1&apos; is given twice</source>
        <translation>成员名 &apos;%1&apos; 重复</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>member %1 is 4 GiB or larger</source>
        <translation>成员 %1 达到或超过 4 GiB</translation>
    </message>
    <message>
        <source>%1 became shorter while it was packed</source>
        <translation>%1 在打包时变短了</translation>
    </message>
</context>
<context>
    <name>UpdateRecord</name>
    <message>
        <source>更新记录：%1<byte value="xd"/>
</source>
        <translation>更新记录：%1<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>not sent (the run was stopped)</source>
        <translation>未发送（更新已停止）</translation>
    </message>
    <message>
        <source>link lost before the image was sent</source>
        <translation>发送镜像文件前连接已断开</translation>
    </message>
    <message>
        <source>image missing</source>
        <translation>镜像文件缺失</translation>
    </message>
    <message>
        <source>image too short</source>
        <translation>镜像文件过短</translation>
    </message>
    <message>
        <source>no &apos;$&apos; marker: package of another variant?</source>
        <translation>没有 &apos;$&apos; 标记：其他加密型号的升级包？</translation>
    </message>
    <message>
        <source>download did not go through</source>
        <translation>下载未完成</translation>
    </message>
</context>
<context>
    <name>UpdateRun</name>
    <message>
        <source>未找到语音文件</source>
        <translation>未找到语音文件</translation>
    </message>
    <message>
        <source>语音文件更新失败!<byte value="xd"/>
</source>
        <translation>语音文件更新失败!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>语音文件错误，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新失败!</source>
        <translation>语音文件更新失败!</translation>
    </message>
    <message>
        <source>语音文件格式不符合要求，请重新下载。<byte value="xd"/>
</source>
        <translation>语音文件格式不符合要求，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新开始！<byte value="xd"/>
</source>
        <translation>语音文件更新开始！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件</source>
        <translation>语音文件</translation>
    </message>
    <message>
        <source>语音文件更新完成！<byte value="xd"/>
</source>
        <translation>语音文件更新完成！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新成功!<byte value="xd"/>
</source>
        <translation>语音文件更新成功!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件更新失败，！<byte value="xd"/>
</source>
        <translation>语音文件更新失败，！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件错误!<byte value="xd"/>
</source>
        <translation>语音文件错误!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>语音文件不完整，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>语音文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>未找到数据文件</source>
        <translation>未找到数据文件</translation>
    </message>
    <message>
        <source>数据库文件更新失败!</source>
        <translation>数据库文件更新失败!</translation>
    </message>
    <message>
        <source>数据库文件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>数据库文件错误，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件格式错误，请重新下载。<byte value="xd"/>
</source>
        <translation>数据库文件格式错误，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件更新开始！<byte value="xd"/>
</source>
        <translation>数据库文件更新开始！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据文件</source>
        <translation>数据文件</translation>
    </message>
    <message>
        <source>数据库文件更新完成！<byte value="xd"/>
</source>
        <translation>数据库文件更新完成！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件更新成功!<byte value="xd"/>
</source>
        <translation>数据库文件更新成功!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库错误更新失败，！<byte value="xd"/>
</source>
        <translation>数据库错误更新失败，！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件错误!<byte value="xd"/>
</source>
        <translation>数据库文件错误!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>数据库文件不完整，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>数据库文件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新失败!</source>
        <translation>软件更新失败!</translation>
    </message>
    <message>
        <source>软件错误，请重新下载。<byte value="xd"/>
</source>
        <translation>软件错误，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件格式错误，请重新下载。<byte value="xd"/>
</source>
        <translation>软件格式错误，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新失败!<byte value="xd"/>
</source>
        <translation>软件更新失败!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件更新开始！<byte value="xd"/>
</source>
        <translation>电子狗软件更新开始！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件文件</source>
        <translation>软件文件</translation>
    </message>
    <message>
        <source>电子狗软件更新完成！<byte value="xd"/>
</source>
        <translation>电子狗软件更新完成！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件更新成功!<byte value="xd"/>
</source>
        <translation>软件更新成功!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件更新失败，！<byte value="xd"/>
</source>
        <translation>电子狗软件更新失败，！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>电子狗软件错误!<byte value="xd"/>
</source>
        <translation>电子狗软件错误!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整，请重新下载。<byte value="xd"/>
</source>
        <translation>软件不完整，请重新下载。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</source>
        <translation>软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节数据），更新失败!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</source>
        <translation>软件不完整（文件头声明 %1 字节数据，文件只有 %2 字节，不足 %3 字节的文件头），更新失败!<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>         USB没连接
<byte value="xd"/>请检查电子设备与电脑是不是连接正常!</source>
        <translation>         USB没连接
<byte value="xd"/>请检查电子设备与电脑是不是连接正常!</translation>
    </message>
    <message>
        <source>请选择要升级的文件！</source>
        <translation>请选择要升级的文件！</translation>
    </message>
    <message>
        <source>正在解压升级程序...<byte value="xd"/>
</source>
        <translation>正在解压升级程序...<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>数据与下载工具不配对，请更换数据！</source>
        <translation>数据与下载工具不配对，请更换数据！</translation>
    </message>
    <message>
        <source>升级程序解压完成！<byte value="xd"/>
</source>
        <translation>升级程序解压完成！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>无法创建或写入临时文件夹，请检查TMP所指的文件夹和磁盘空间！</source>
        <translation>无法创建或写入临时文件夹，请检查TMP所指的文件夹和磁盘空间！</translation>
    </message>
    <message>
        <source>升级包未经签名验证（未安装升级包公钥）<byte value="xd"/>
</source>
        <translation>升级包未经签名验证（未安装升级包公钥）<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>升级包签名已验证：%1（密钥 %2）<byte value="xd"/>
</source>
        <translation>升级包签名已验证：%1（密钥 %2）<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>无法验证升级包的签名，拒绝更新！</source>
        <translation>无法验证升级包的签名，拒绝更新！</translation>
    </message>
    <message>
        <source>升级包没有签名文件，拒绝更新！</source>
        <translation>升级包没有签名文件，拒绝更新！</translation>
    </message>
    <message>
        <source>升级包的签名文件已损坏，拒绝更新！</source>
        <translation>升级包的签名文件已损坏，拒绝更新！</translation>
    </message>
    <message>
        <source>升级包由未安装的密钥签名，拒绝更新！</source>
        <translation>升级包由未安装的密钥签名，拒绝更新！</translation>
    </message>
    <message>
        <source>升级包与签名不符（已被修改或损坏），拒绝更新！</source>
        <translation>升级包与签名不符（已被修改或损坏），拒绝更新！</translation>
    </message>
    <message>
        <source>升级包签名的可信注释已被修改，拒绝更新！</source>
        <translation>升级包签名的可信注释已被修改，拒绝更新！</translation>
    </message>
    <message>
        <source>升级包公钥文件已损坏，拒绝更新！</source>
        <translation>升级包公钥文件已损坏，拒绝更新！</translation>
    </message>
    <message>
        <source>无法读取升级包，拒绝更新！</source>
        <translation>无法读取升级包，拒绝更新！</translation>
    </message>
</context>
<context>
    <name>UsbAccess</name>
    <message>
        <source>USB连接状态: 成功</source>
        <translation>USB连接状态: 成功</translation>
    </message>
    <message>
        <source>USB连接状态: 失败</source>
        <translation>USB连接状态: 失败</translation>
    </message>
    <message>
        <source>电子狗设备错误！
</source>
        <translation>电子狗设备错误！
</translation>
    </message>
</context>
<context>
    <name>UsbDownload</name>
    <message>
        <source>Download cancelled: the device had taken %1 of %2 bytes.</source>
        <translation>下载已取消：设备已接收 %2 字节中的 %1 字节。</translation>
    </message>
    <message>
        <source>Download cancelled: the device had taken at most %1 of %2 bytes.</source>
        <translation>下载已取消：设备最多已接收 %2 字节中的 %1 字节。</translation>
    </message>
    <message>
        <source>Download failed: the device went away after taking %1 of %2 bytes.</source>
        <translation>下载失败：设备已接收 %2 字节中的 %1 字节后断开了连接。</translation>
    </message>
    <message>
        <source>Download failed: the device went away after taking at most %1 of %2 bytes.</source>
        <translation>下载失败：设备最多已接收 %2 字节中的 %1 字节后断开了连接。</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes, then it took no data for %3.</source>
        <translation>下载失败：设备已接收 %2 字节中的 %1 字节，随后 %3 内没有再接收数据。</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes, then it took no data for %3.</source>
        <translation>下载失败：设备最多已接收 %2 字节中的 %1 字节，随后 %3 内没有再接收数据。</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes, then it refused the data.</source>
        <translation>下载失败：设备已接收 %2 字节中的 %1 字节，随后拒收数据。</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes, then it refused the data.</source>
        <translation>下载失败：设备最多已接收 %2 字节中的 %1 字节，随后拒收数据。</translation>
    </message>
    <message>
        <source>Download failed: the device took %1 of %2 bytes.</source>
        <translation>下载失败：设备已接收 %2 字节中的 %1 字节。</translation>
    </message>
    <message>
        <source>Download failed: the device took at most %1 of %2 bytes.</source>
        <translation>下载失败：设备最多已接收 %2 字节中的 %1 字节。</translation>
    </message>
    <message>
        <source>Download failed: the device went away before it took the download header.</source>
        <translation>下载失败：设备在接收下载文件头之前断开了连接。</translation>
    </message>
    <message>
        <source>Download failed: the device took no data for %1, not even the download header.</source>
        <translation>下载失败：设备 %1 内没有接收任何数据，连下载文件头也没有接收。</translation>
    </message>
    <message>
        <source>Download failed: the device did not take the download header.</source>
        <translation>下载失败：设备没有接收下载文件头。</translation>
    </message>
    <message>
        <source>Download image too short: %1 (%2 bytes; a download image has a 1024-byte header block)
</source>
        <translation>下载镜像过短：%1（%2 字节；下载镜像有 1024 字节的文件头）
</translation>
    </message>
    <message>
        <source>the device did not pass the handshake of variant %1</source>
        <translation>设备没有通过加密%1的握手验证</translation>
    </message>
    <message>
        <source>cannot open the image %1 (not a regular file)</source>
        <translation>无法打开镜像文件 %1（不是普通文件）</translation>
    </message>
    <message>
        <source>cannot open the image %1</source>
        <translation>无法打开镜像文件 %1</translation>
    </message>
    <message>
        <source>the image %1 is larger than 4 GiB</source>
        <translation>镜像文件 %1 超过 4 GiB</translation>
    </message>
    <message>
        <source>could not read the whole image %1</source>
        <translation>无法读取完整的镜像文件 %1</translation>
    </message>
    <message>
        <source>no variant keys are installed</source>
        <translation>未安装加密密钥</translation>
    </message>
</context>
<context>
    <name>VariantKeys</name>
    <message>
        <source>缺少加密密钥（variants.ini），无法更新！</source>
        <translation>缺少加密密钥（variants.ini），无法更新！</translation>
    </message>
    <message>
        <source>the variant key file is larger than %1 bytes</source>
        <translation>加密密钥文件超过 %1 字节</translation>
    </message>
    <message>
        <source>the variant key file is not a regular file</source>
        <translation>加密密钥文件不是普通文件</translation>
    </message>
    <message>
        <source>cannot open the variant key file</source>
        <translation>无法打开加密密钥文件</translation>
    </message>
    <message>
        <source>cannot read the variant key file</source>
        <translation>无法读取加密密钥文件</translation>
    </message>
    <message>
        <source>malformed section header</source>
        <translation>节标题格式错误</translation>
    </message>
    <message>
        <source>unknown section</source>
        <translation>未知的节</translation>
    </message>
    <message>
        <source>expected key=value</source>
        <translation>应为 key=value</translation>
    </message>
    <message>
        <source>identity keys are 1 to 8</source>
        <translation>标识的键只能是 1 到 8</translation>
    </message>
    <message>
        <source>identity given twice</source>
        <translation>标识重复</translation>
    </message>
    <message>
        <source>an identity must be exactly 15 characters</source>
        <translation>标识必须正好是 15 个字符</translation>
    </message>
    <message>
        <source>an identity holds printable ASCII characters 0x21 to 0x7E only</source>
        <translation>标识只能包含可打印 ASCII 字符 0x21 到 0x7E</translation>
    </message>
    <message>
        <source>the handshake section holds table= only</source>
        <translation>handshake 节只能包含 table=</translation>
    </message>
    <message>
        <source>the table must be 512 hexadecimal digits</source>
        <translation>握手表必须是 512 个十六进制数字</translation>
    </message>
    <message>
        <source>key outside a section</source>
        <translation>键不在任何节中</translation>
    </message>
    <message>
        <source>identity %1 is missing</source>
        <translation>缺少标识 %1</translation>
    </message>
    <message>
        <source>the handshake table is missing</source>
        <translation>缺少握手表</translation>
    </message>
</context>
<context>
    <name>zentro-tool send</name>
    <message>
        <source>%1 left</source>
        <translation>剩余 %1</translation>
    </message>
    <message>
        <source>%1/%2 bytes</source>
        <translation>%1/%2 字节</translation>
    </message>
    <message>
        <source>cannot open the image</source>
        <translation>无法打开镜像文件</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>not a download image: %1</source>
        <translation>不是下载镜像：%1</translation>
    </message>
    <message>
        <source>e-flash</source>
        <translation>e-flash</translation>
    </message>
    <message>
        <source>Serial flash</source>
        <translation>串行闪存</translation>
    </message>
    <message>
        <source>NAND flash</source>
        <translation>NAND 闪存</translation>
    </message>
    <message>
        <source>unknown flash</source>
        <translation>未知闪存</translation>
    </message>
    <message>
        <source>--port takes a name COM1 to COM255</source>
        <translation>--port 需要 COM1 到 COM255 之间的串口名</translation>
    </message>
    <message>
        <source>--baud takes a line speed such as 115200, 57600 or 9600</source>
        <translation>--baud 需要一个串口速率，例如 115200、57600 或 9600</translation>
    </message>
    <message>
        <source>%1: USB, %2, variant %3</source>
        <translation>%1：USB，%2，加密%3</translation>
    </message>
    <message>
        <source>%1: sent %2 payload bytes (%3)</source>
        <translation>%1：已发送 %2 字节数据（%3）</translation>
    </message>
    <message>
        <source>no serial port found (give --port COMn)</source>
        <translation>找不到串口（请用 --port COMn 指定）</translation>
    </message>
    <message>
        <source>no serial port found</source>
        <translation>找不到串口</translation>
    </message>
    <message>
        <source>%1: serial line COM%2 at %3 bit/s, %4</source>
        <translation>%1：串口 COM%2，%3 bit/s，%4</translation>
    </message>
    <message>
        <source>%1: sent</source>
        <translation>%1：已发送</translation>
    </message>
    <message>
        <source>send: %1 of %2 image(s) did not reach the device</source>
        <translation>send：%2 个镜像文件中有 %1 个没有送达设备</translation>
    </message>
</context>
<context>
    <name>zentro-tool update</name>
    <message>
        <source>%1 left</source>
        <translation>剩余 %1</translation>
    </message>
    <message>
        <source>voice</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>map</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>software</source>
        <translation>软件</translation>
    </message>
    <message>
        <source>failed (%1)</source>
        <translation>失败（%1）</translation>
    </message>
    <message>
        <source>not run</source>
        <translation>未运行</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>link lost</source>
        <translation>连接已断开</translation>
    </message>
    <message>
        <source>stopping once the image being sent has finished (again to end at once)</source>
        <translation>正在发送的镜像文件完成后停止（再按一次立即结束）</translation>
    </message>
    <message>
        <source>refused %1: %2</source>
        <translation>拒绝 %1：%2</translation>
    </message>
    <message>
        <source>station: waiting for device %1 (plug it in; Ctrl-C ends the station)</source>
        <translation>工作站：等待设备 %1（请插入设备；Ctrl-C 结束工作站）</translation>
    </message>
    <message>
        <source>station: device %1 plugged in</source>
        <translation>工作站：设备 %1 已插入</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>%1 passed</source>
        <translation>%1成功</translation>
    </message>
    <message>
        <source>%1 failed (%2)</source>
        <translation>%1失败（%2）</translation>
    </message>
    <message>
        <source>device %1: passed (%2, %3 s): %4</source>
        <translation>设备 %1：成功（%2，%3 秒）：%4</translation>
    </message>
    <message>
        <source>device %1: failed (%2, %3 s): %4</source>
        <translation>设备 %1：失败（%2，%3 秒）：%4</translation>
    </message>
    <message>
        <source>station: unplug device %1</source>
        <translation>工作站：请拔出设备 %1</translation>
    </message>
    <message>
        <source>station: device %1 unplugged</source>
        <translation>工作站：设备 %1 已拔出</translation>
    </message>
    <message>
        <source>--port takes a name like COM3</source>
        <translation>--port 需要 COM3 这样的串口名</translation>
    </message>
    <message>
        <source>--baud takes a line speed such as 115200, 57600 or 9600</source>
        <translation>--baud 需要一个串口速率，例如 115200、57600 或 9600</translation>
    </message>
    <message>
        <source>--count goes with --watch</source>
        <translation>--count 只能和 --watch 一起使用</translation>
    </message>
    <message>
        <source>--count takes a number of devices from 1 to 1000000</source>
        <translation>--count 需要 1 到 1000000 之间的设备数</translation>
    </message>
    <message>
        <source>cannot load the USB library libZorvexUSB.so: the station would never find a device</source>
        <translation>无法加载 USB 库 libZorvexUSB.so：工作站将永远找不到设备</translation>
    </message>
    <message>
        <source>station: %1 device, %2 passed, %3 failed (stopped)</source>
        <translation>工作站：%1 台设备，%2 台成功，%3 台失败（已停止）</translation>
    </message>
    <message>
        <source>station: %1 devices, %2 passed, %3 failed (stopped)</source>
        <translation>工作站：%1 台设备，%2 台成功，%3 台失败（已停止）</translation>
    </message>
    <message>
        <source>station: %1 device, %2 passed, %3 failed</source>
        <translation>工作站：%1 台设备，%2 台成功，%3 台失败</translation>
    </message>
    <message>
        <source>station: %1 devices, %2 passed, %3 failed</source>
        <translation>工作站：%1 台设备，%2 台成功，%3 台失败</translation>
    </message>
    <message>
        <source>update passed</source>
        <translation>更新成功</translation>
    </message>
    <message>
        <source>update failed</source>
        <translation>更新失败</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
</TS>
