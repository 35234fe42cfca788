<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>AtomicFile</name>
    <message>
        <source>cannot create %1</source>
        <translation>无法创建 %1</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>%1 is a symbolic link to something that is not a regular file (not replaced)</source>
        <translation>%1 是指向非普通文件的符号链接（未替换）</translation>
    </message>
    <message>
        <source>%1 exists and is not a regular file (not replaced)</source>
        <translation>%1 已存在且不是普通文件（未替换）</translation>
    </message>
    <message>
        <source>cannot create a temporary file beside %1</source>
        <translation>无法在 %1 旁创建临时文件</translation>
    </message>
    <message>
        <source>no file is open</source>
        <translation>没有打开的文件</translation>
    </message>
    <message>
        <source>cannot write %1: the input would be overwritten</source>
        <translation>无法写入 %1：输入文件会被覆盖</translation>
    </message>
    <message>
        <source>cannot write %1: it is the input %2, which would be overwritten</source>
        <translation>无法写入 %1：它就是输入文件 %2，输入文件会被覆盖</translation>
    </message>
</context>
<context>
    <name>BitmapDecoder</name>
    <message>
        <source>%1 byte</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>it is not a bitmap</source>
        <translation>它不是位图</translation>
    </message>
    <message>
        <source>it is cut short inside its file header (%1)</source>
        <translation>文件在文件头处被截断（%1）</translation>
    </message>
    <message>
        <source>its information header of %1 bytes is not one of the kinds taken (12, 40, 52, 56, 64, 108 or 124 bytes)</source>
        <translation>其 %1 字节的信息头不属于支持的类型（12、40、52、56、64、108 或 124 字节）</translation>
    </message>
    <message>
        <source>it is cut short inside its information header (%1)</source>
        <translation>文件在信息头处被截断（%1）</translation>
    </message>
    <message>
        <source>its size %1 x %2 pixels is not a picture</source>
        <translation>其尺寸 %1 x %2 像素不是有效的图片</translation>
    </message>
    <message>
        <source>it has %1 colour planes (1 expected)</source>
        <translation>它有 %1 个颜色平面（应为 1 个）</translation>
    </message>
    <message>
        <source>its %1 bits a pixel are not taken (1, 4, 8, 16, 24 or 32)</source>
        <translation>不支持每像素 %1 位（支持 1、4、8、16、24 或 32 位）</translation>
    </message>
    <message>
        <source>its compression %1 is not taken with %2 bits a pixel</source>
        <translation>每像素 %2 位时不支持其压缩方式 %1</translation>
    </message>
    <message>
        <source>it is stored top-down, which RLE-coded bitmaps cannot be</source>
        <translation>它按自上而下的顺序存储，而 RLE 编码的位图不能这样存储</translation>
    </message>
    <message>
        <source>it is cut short inside its colour masks (%1)</source>
        <translation>文件在颜色掩码处被截断（%1）</translation>
    </message>
    <message>
        <source>its colour masks %1, %2, %3 are not fields of contiguous bits within %4 bits</source>
        <translation>其颜色掩码 %1、%2、%3 不是 %4 位以内的连续位域</translation>
    </message>
    <message>
        <source>its palette of %1 colours is longer than 256</source>
        <translation>其调色板有 %1 种颜色，超过 256 种</translation>
    </message>
    <message>
        <source>it is cut short: its headers and palette end at byte %1, but the file has only %2</source>
        <translation>文件被截断：其文件头和调色板结束于第 %1 字节，但文件只有 %2</translation>
    </message>
    <message>
        <source>its pixel data start at byte %1, inside its headers and palette, which end at byte %2</source>
        <translation>其像素数据开始于第 %1 字节，位于结束于第 %2 字节的文件头和调色板之内</translation>
    </message>
    <message>
        <source>it is cut short: its pixel data start at byte %1, but the file has only %2</source>
        <translation>文件被截断：其像素数据开始于第 %1 字节，但文件只有 %2</translation>
    </message>
    <message>
        <source>a pixel uses colour %1 of a palette of %2</source>
        <translation>某个像素使用了颜色 %1，而调色板只有 %2 种颜色</translation>
    </message>
    <message>
        <source>it is cut short: its pixel data end at byte %1, but the file has only %2</source>
        <translation>文件被截断：其像素数据结束于第 %1 字节，但文件只有 %2</translation>
    </message>
    <message>
        <source>it is cut short: its RLE-coded pixel data end at byte %1 without the end-of-bitmap mark</source>
        <translation>文件被截断：其 RLE 编码像素数据在第 %1 字节处结束，没有位图结束标记</translation>
    </message>
    <message>
        <source>a run of its RLE-coded pixels goes past the end of a row</source>
        <translation>其 RLE 编码像素的一个游程超出了行尾</translation>
    </message>
    <message>
        <source>a run of its RLE-coded pixels goes past the end of the picture</source>
        <translation>其 RLE 编码像素的一个游程超出了图片末尾</translation>
    </message>
    <message>
        <source>its RLE-coded pixel data go on past the last of its %1 rows at byte %2</source>
        <translation>其 RLE 编码像素数据在第 %2 字节处越过了图片共 %1 行中的最后一行</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 zentro</source>
        <translation>关于 zentro</translation>
    </message>
    <message>
        <source>zentro V1.0</source>
        <translation>zentro V1.0</translation>
    </message>
    <message>
        <source>Copyright (C) 2025-2026</source>
        <translation>Copyright (C) 2025-2026</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>CHeaderGenDlg</name>
    <message>
        <source>Header Generation</source>
        <translation>Header Generation</translation>
    </message>
    <message>
        <source>Step 1. File selection</source>
        <translation>Step 1. File selection</translation>
    </message>
    <message>
        <source>File Open</source>
        <translation>File Open</translation>
    </message>
    <message>
        <source>..</source>
        <translation>..</translation>
    </message>
    <message>
        <source>Step 2. Option</source>
        <translation>Step 2. Option</translation>
    </message>
    <message>
        <source>-C Convert to Binary data With Offset. [Code Area]</source>
        <translation>-C Convert to Binary data With Offset. [Code Area]</translation>
    </message>
    <message>
        <source>-I Convert to Binary data Without Offset.[Code Area]</source>
        <translation>-I Convert to Binary data Without Offset.[Code Area]</translation>
    </message>
    <message>
        <source>-N Don&apos;t Convert to Binary data.[Code Area]</source>
        <translation>-N Don&apos;t Convert to Binary data.[Code Area]</translation>
    </message>
    <message>
        <source>-S Don&apos;t Convert to Binary data.[External Flash Area]</source>
        <translation>-S Don&apos;t Convert to Binary data.[External Flash Area]</translation>
    </message>
    <message>
        <source>-M Don&apos;t Convert to Binary data With Offset.[Code Area]</source>
        <translation>-M Don&apos;t Convert to Binary data With Offset.[Code Area]</translation>
    </message>
    <message>
        <source>Step 3. Offset</source>
        <translation>Step 3. Offset</translation>
    </message>
    <message>
        <source>Step 4. Start convert</source>
        <translation>Step 4. Start convert</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Report:</source>
        <translation>Report:</translation>
    </message>
    <message>
        <source>Flash Select</source>
        <translation>Flash Select</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>NAND</source>
        <translation>NAND</translation>
    </message>
    <message>
        <source>Port Select</source>
        <translation>Port Select</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>UART</source>
        <translation>UART</translation>
    </message>
    <message>
        <source>End</source>
        <translation>End</translation>
    </message>
</context>
<context>
    <name>CHistoryDlg</name>
    <message>
        <source>语音</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>软件</source>
        <translation>软件</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>USB没连接</source>
        <translation>USB没连接</translation>
    </message>
    <message>
        <source>未选择文件</source>
        <translation>未选择文件</translation>
    </message>
    <message>
        <source>无加密方式</source>
        <translation>无加密方式</translation>
    </message>
    <message>
        <source>临时文件夹错误</source>
        <translation>临时文件夹错误</translation>
    </message>
    <message>
        <source>数据与下载工具不配对</source>
        <translation>数据与下载工具不配对</translation>
    </message>
    <message>
        <source>USB断开</source>
        <translation>USB断开</translation>
    </message>
    <message>
        <source>COM口未连接</source>
        <translation>COM口未连接</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>正在更新</source>
        <translation>正在更新</translation>
    </message>
    <message>
        <source>更新记录</source>
        <translation>更新记录</translation>
    </message>
    <message>
        <source>只显示失败的</source>
        <translation>只显示失败的</translation>
    </message>
    <message>
        <source>导出CSV...</source>
        <translation>导出CSV...</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>结束方式</source>
        <translation>结束方式</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>加密</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>升级包</source>
        <translation>升级包</translation>
    </message>
    <message>
        <source>镜像</source>
        <translation>镜像</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>× 失败</source>
        <translation>× 失败</translation>
    </message>
    <message>
        <source>× 中断</source>
        <translation>× 中断</translation>
    </message>
    <message>
        <source>，</source>
        <translation>，</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>中断</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 %2（%3）</source>
        <translation>%1 %2（%3）</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>命令行</source>
        <translation>命令行</translation>
    </message>
    <message>
        <source>工作站 #%1</source>
        <translation>工作站 #%1</translation>
    </message>
    <message>
        <source>工作站</source>
        <translation>工作站</translation>
    </message>
    <message>
        <source>无法读取更新记录。
%1</source>
        <translation>无法读取更新记录。
%1</translation>
    </message>
    <message>
        <source>最近的 %1 条记录</source>
        <translation>最近的 %1 条记录</translation>
    </message>
    <message>
        <source>共 %1 条记录</source>
        <translation>共 %1 条记录</translation>
    </message>
    <message>
        <source>CSV File(*.csv)|*.csv||</source>
        <translation>CSV 文件(*.csv)|*.csv||</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>导出CSV</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>导出失败。
%1</source>
        <translation>导出失败。
%1</translation>
    </message>
    <message>
        <source>连续更新 #%1</source>
        <translation>连续更新 #%1</translation>
    </message>
    <message>
        <source>连续更新</source>
        <translation>连续更新</translation>
    </message>
    <message>
        <source>全部工位</source>
        <translation>全部工位</translation>
    </message>
    <message>
        <source>工位</source>
        <translation>工位</translation>
    </message>
</context>
<context>
    <name>CSelImgFiles</name>
    <message>
        <source>Select Image Files</source>
        <translation>Select Image Files</translation>
    </message>
    <message>
        <source>Source Image Files:</source>
        <translation>Source Image Files:</translation>
    </message>
    <message>
        <source>AddFiles</source>
        <translation>AddFiles</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>MoveUp</source>
        <translation>MoveUp</translation>
    </message>
    <message>
        <source>MoveDown</source>
        <translation>MoveDown</translation>
    </message>
    <message>
        <source>Flash Select</source>
        <translation>Flash Select</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>NAND</source>
        <translation>NAND</translation>
    </message>
    <message>
        <source>Port Select</source>
        <translation>Port Select</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>UART</source>
        <translation>UART</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>0x</source>
        <translation>0x</translation>
    </message>
    <message>
        <source>Display speed:</source>
        <translation>Display speed:</translation>
    </message>
    <message>
        <source>Output file name:</source>
        <translation>Output file name:</translation>
    </message>
    <message>
        <source>Temp file clean</source>
        <translation>Temp file clean</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CSelWavFiles</name>
    <message>
        <source>A voice conversion is still running. Wait until it has finished, then press OK again.</source>
        <translation>语音转换仍在进行。请等它完成后再按 OK。</translation>
    </message>
    <message>
        <source>VOXA Data Generation</source>
        <translation>VOXA Data Generation</translation>
    </message>
    <message>
        <source>Source Wave Files:</source>
        <translation>Source Wave Files:</translation>
    </message>
    <message>
        <source>AddFiles</source>
        <translation>AddFiles</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>MoveUp</source>
        <translation>MoveUp</translation>
    </message>
    <message>
        <source>MoveDown</source>
        <translation>MoveDown</translation>
    </message>
    <message>
        <source>N bit Comp change</source>
        <translation>N bit Comp change</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>0x</source>
        <translation>0x</translation>
    </message>
    <message>
        <source>Output file name:</source>
        <translation>Output file name:</translation>
    </message>
    <message>
        <source>Temp file clean</source>
        <translation>Temp file clean</translation>
    </message>
    <message>
        <source>Freq, N bit Comp save</source>
        <translation>Freq, N bit Comp save</translation>
    </message>
    <message>
        <source>Flash Select</source>
        <translation>Flash Select</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>NAND</source>
        <translation>NAND</translation>
    </message>
    <message>
        <source>Port Select</source>
        <translation>Port Select</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>UART</source>
        <translation>UART</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CSetComForm</name>
    <message>
        <source>Please enter an integer between 1 and 10.</source>
        <translation>请输入 1 到 10 之间的整数。</translation>
    </message>
    <message>
        <source>COM Port Setting</source>
        <translation>COM Port Setting</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>COM Port:</source>
        <translation>COM Port:</translation>
    </message>
    <message>
        <source>Speed :</source>
        <translation>Speed :</translation>
    </message>
</context>
<context>
    <name>CStationDlg</name>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>连续更新</source>
        <translation>连续更新</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>Sound at each device&apos;s end</source>
        <translation>每台设备结束时响铃</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>The station could not start</source>
        <translation>连续更新无法开始</translation>
    </message>
    <message>
        <source>cannot load the USB library libZorvexUSB.so: the station would never find a device</source>
        <translation>无法加载USB库 libZorvexUSB.so：连续更新找不到任何设备</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>The station has ended</source>
        <translation>连续更新已结束</translation>
    </message>
    <message>
        <source>Passed: %1    Failed: %2    Devices per hour: %3</source>
        <translation>成功：%1&#x3000;&#x3000;失败：%2&#x3000;&#x3000;每小时：%3 台</translation>
    </message>
    <message>
        <source>Stopping once the image being sent has finished…</source>
        <translation>正在传送的文件传送完后停止…</translation>
    </message>
    <message>
        <source>Waiting for device %1: plug it in</source>
        <translation>等待设备 %1：请接入设备</translation>
    </message>
    <message>
        <source>Updating device %1</source>
        <translation>正在更新设备 %1</translation>
    </message>
    <message>
        <source>Updating device %1: %2</source>
        <translation>正在更新设备 %1：%2</translation>
    </message>
    <message>
        <source>Device %1: passed</source>
        <translation>设备 %1：成功</translation>
    </message>
    <message>
        <source>Device %1: failed</source>
        <translation>设备 %1：失败</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Unplug device %1</source>
        <translation>请拔下设备 %1</translation>
    </message>
</context>
<context>
    <name>CUsbDwn</name>
    <message>
        <source>下载状态</source>
        <translation>下载状态</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>下载:</source>
        <translation>下载:</translation>
    </message>
    <message>
        <source>下载速度:</source>
        <translation>下载速度:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Time elapsed:</source>
        <translation>Time elapsed:</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>sec</translation>
    </message>
</context>
<context>
    <name>CZentroDlg</name>
    <message>
        <source>正在更新电子狗，是否停止更新？
（正在传送的文件传送完后停止）</source>
        <translation>正在更新电子狗，是否停止更新？
（正在传送的文件传送完后停止）</translation>
    </message>
    <message>
        <source>GPS更新服务</source>
        <translation>GPS更新服务</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>File  :</source>
        <translation>File  :</translation>
    </message>
    <message>
        <source>COM Port :</source>
        <translation>COM Port :</translation>
    </message>
    <message>
        <source>VOXA Data Generation</source>
        <translation>VOXA Data Generation</translation>
    </message>
    <message>
        <source>BaudRate :</source>
        <translation>BaudRate :</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>STEP. 2</source>
        <translation>STEP. 2</translation>
    </message>
    <message>
        <source>STEP. 1</source>
        <translation>STEP. 1</translation>
    </message>
    <message>
        <source>STEP. 3</source>
        <translation>STEP. 3</translation>
    </message>
    <message>
        <source>Console Output : </source>
        <translation>Console Output : </translation>
    </message>
    <message>
        <source>Header Generation</source>
        <translation>Header Generation</translation>
    </message>
    <message>
        <source>Select Imgae Files</source>
        <translation>Select Imgae Files</translation>
    </message>
    <message>
        <source>USB: OK</source>
        <translation>USB: OK</translation>
    </message>
    <message>
        <source>Read USB</source>
        <translation>Read USB</translation>
    </message>
    <message>
        <source>Status Monitor Window:</source>
        <translation>Status Monitor Window:</translation>
    </message>
    <message>
        <source>Button4</source>
        <translation>Button4</translation>
    </message>
    <message>
        <source>更新选择</source>
        <translation>更新选择</translation>
    </message>
    <message>
        <source>语音</source>
        <translation>语音</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>软件</source>
        <translation>软件</translation>
    </message>
    <message>
        <source>更新说明</source>
        <translation>更新说明</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>选择加密方式</source>
        <translation>选择加密方式</translation>
    </message>
    <message>
        <source>加密A</source>
        <translation>加密A</translation>
    </message>
    <message>
        <source>加密B</source>
        <translation>加密B</translation>
    </message>
    <message>
        <source>加密C</source>
        <translation>加密C</translation>
    </message>
    <message>
        <source>加密D</source>
        <translation>加密D</translation>
    </message>
    <message>
        <source>加密E</source>
        <translation>加密E</translation>
    </message>
    <message>
        <source>加密F</source>
        <translation>加密F</translation>
    </message>
    <message>
        <source>加密G</source>
        <translation>加密G</translation>
    </message>
    <message>
        <source>加密H</source>
        <translation>加密H</translation>
    </message>
    <message>
        <source>更新记录</source>
        <translation>更新记录</translation>
    </message>
    <message>
        <source>连续更新...</source>
        <translation>连续更新...</translation>
    </message>
    <message>
        <source>升级包的版本比本机已安装过的旧：
%1

仍要安装这个旧版本吗？</source>
        <translation>升级包的版本比本机已安装过的旧：
%1

仍要安装这个旧版本吗？</translation>
    </message>
</context>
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
    <name>Error</name>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>HeaderGen</name>
    <message>
        <source> &gt;&gt; Cannot read input(1) file.<byte value="xd"/>
</source>
        <translation> &gt;&gt; 无法读取输入(1)文件。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Cannot write output file.<byte value="xd"/>
</source>
        <translation> &gt;&gt; 无法写入输出文件。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Error reading input file.<byte value="xd"/>
</source>
        <translation> &gt;&gt; 读取输入文件出错。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Error writing output file.<byte value="xd"/>
</source>
        <translation> &gt;&gt; 写入输出文件出错。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Input file name check error: the input would be overwritten ..Exit.<byte value="xd"/>
</source>
        <translation> &gt;&gt; 输入文件名检查错误：输入文件会被覆盖 ..退出。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Input file name check error: the name is too short ..Exit.<byte value="xd"/>
</source>
        <translation> &gt;&gt; 输入文件名检查错误：文件名太短 ..退出。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Convert flag check error ..Exit.<byte value="xd"/>
</source>
        <translation> &gt;&gt; 转换选项检查错误 ..退出。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; No new image was written ([%1] is as it was).<byte value="xd"/>
</source>
        <translation> &gt;&gt; 未写入新的镜像文件（[%1] 保持原样）。<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>无法打开 %1</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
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
    <message>
        <source>history file %1: %2 is not a regular file</source>
        <translation>更新记录文件 %1：%2 不是普通文件</translation>
    </message>
    <message>
        <source>history file %1 is damaged: %2</source>
        <translation>更新记录文件 %1 已损坏：%2</translation>
    </message>
    <message>
        <source>history file %1 is damaged (%2): %3 runs could be read, the rest cannot</source>
        <translation>更新记录文件 %1 已损坏（%2）：已读出 %3 条记录，其余无法读取</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>libcrypto computes no SHA-256</source>
        <translation>libcrypto 无法计算 SHA-256</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>the package&apos;s SHA-256 is not recorded: %1</source>
        <translation>未记录升级包的 SHA-256：%1</translation>
    </message>
    <message>
        <source>cannot make %1: %2</source>
        <translation>无法创建 %1：%2</translation>
    </message>
</context>
<context>
    <name>HistoryServer</name>
    <message>
        <source>the history server set in %1 is not used: libpq cannot read its connection string</source>
        <translation>未使用 %1 中设置的更新记录服务器：libpq 无法读取其连接字符串</translation>
    </message>
    <message>
        <source>cannot reach the history server: %1</source>
        <translation>无法连接更新记录服务器：%1</translation>
    </message>
    <message>
        <source>no answer within %1 s (connect_timeout)</source>
        <translation>%1 秒内没有应答（connect_timeout）</translation>
    </message>
    <message>
        <source>the connection to the history server was lost: %1</source>
        <translation>与更新记录服务器的连接已断开：%1</translation>
    </message>
    <message>
        <source>not connected to the history server</source>
        <translation>未连接更新记录服务器</translation>
    </message>
    <message>
        <source>no answer from the history server within %1 s</source>
        <translation>更新记录服务器在 %1 秒内没有应答</translation>
    </message>
    <message>
        <source>the history server refused: %1</source>
        <translation>更新记录服务器拒绝：%1</translation>
    </message>
    <message>
        <source>the history server&apos;s tables are of a newer layout (%1; this zentro writes %2)</source>
        <translation>更新记录服务器的表格式较新（格式 %1；本 zentro 写入格式 %2）</translation>
    </message>
    <message>
        <source>no answer from the history server for %1 s</source>
        <translation>更新记录服务器已 %1 秒没有应答</translation>
    </message>
    <message>
        <source>the copy to the history server waits: %1</source>
        <translation>复制到更新记录服务器的操作暂缓：%1</translation>
    </message>
</context>
<context>
    <name>HistoryTable</name>
    <message>
        <source>STARTED (UTC)</source>
        <translation>开始时间 (UTC)</translation>
    </message>
    <message>
        <source>RESULT</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>OUTCOME</source>
        <translation>结束方式</translation>
    </message>
    <message>
        <source>SOURCE</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>VARIANT</source>
        <translation>加密</translation>
    </message>
    <message>
        <source>PACKAGE</source>
        <translation>升级包</translation>
    </message>
    <message>
        <source>IMAGES</source>
        <translation>镜像</translation>
    </message>
    <message>
        <source>HOST</source>
        <translation>主机</translation>
    </message>
</context>
<context>
    <name>ImageData</name>
    <message>
        <source>The picture &quot;%1&quot; is %2 x %3 pixels: an empty picture cannot be converted.</source>
        <translation>图片 &quot;%1&quot; 为 %2 x %3 像素：空图片无法转换。</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; is %2 x %3 pixels: a picture may be at most %4 x %5 pixels.</source>
        <translation>图片 &quot;%1&quot; 为 %2 x %3 像素：图片最大为 %4 x %5 像素。</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; could not be read: its pixels are missing.</source>
        <translation>无法读取图片 &quot;%1&quot;：缺少像素数据。</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; (%2 x %3 pixels) needs %4 runs: a run file holds at most %5.</source>
        <translation>图片 &quot;%1&quot;（%2 x %3 像素）需要 %4 个游程：一个游程文件最多容纳 %5 个。</translation>
    </message>
    <message>
        <source>The address &quot;%1&quot; is not a hexadecimal number.</source>
        <translation>地址 &quot;%1&quot; 不是十六进制数。</translation>
    </message>
    <message>
        <source>The display speed &quot;%1&quot; is not a number of milliseconds.</source>
        <translation>显示速度 &quot;%1&quot; 不是毫秒数。</translation>
    </message>
    <message>
        <source>%1 pictures are too many: one image holds at most %2.</source>
        <translation>图片太多（%1 张）：一个镜像文件最多容纳 %2 张。</translation>
    </message>
    <message>
        <source>The C header &quot;%1&quot; would take the name of the download image: choose an output name that does not end in &quot;.h&quot;.</source>
        <translation>C 头文件 &quot;%1&quot; 会与下载镜像同名：请选择不以 &quot;.h&quot; 结尾的输出文件名。</translation>
    </message>
    <message>
        <source>The run file &quot;%1&quot; of the picture &quot;%2&quot; would overwrite the picture &quot;%3&quot;.</source>
        <translation>图片 &quot;%2&quot; 的游程文件 &quot;%1&quot; 会覆盖图片 &quot;%3&quot;。</translation>
    </message>
    <message>
        <source>The picture &quot;%1&quot; could not be read: %2</source>
        <translation>无法读取图片 &quot;%1&quot;：%2</translation>
    </message>
    <message>
        <source>The pictures take %1 bytes: a download image holds at most %2.</source>
        <translation>图片共需 %1 字节：一个下载镜像最多容纳 %2 字节。</translation>
    </message>
    <message>
        <source>The run file &quot;%1&quot; could not be created: %2</source>
        <translation>无法创建游程文件 &quot;%1&quot;：%2</translation>
    </message>
    <message>
        <source>The run file &quot;%1&quot; could not be written: %2</source>
        <translation>无法写入游程文件 &quot;%1&quot;：%2</translation>
    </message>
    <message>
        <source>The download image &quot;%1&quot; could not be written: %2</source>
        <translation>无法写入下载镜像 &quot;%1&quot;：%2</translation>
    </message>
    <message>
        <source>The C header &quot;%1&quot; could not be written: %2</source>
        <translation>无法写入 C 头文件 &quot;%1&quot;：%2</translation>
    </message>
    <message>
        <source>The download image &quot;%1&quot; would overwrite the picture &quot;%2&quot;.</source>
        <translation>下载镜像 &quot;%1&quot; 会覆盖图片 &quot;%2&quot;。</translation>
    </message>
    <message>
        <source>The C header &quot;%1&quot; would overwrite the picture &quot;%2&quot;.</source>
        <translation>C 头文件 &quot;%1&quot; 会覆盖图片 &quot;%2&quot;。</translation>
    </message>
    <message>
        <source>Internal Error; the header names do not match the list.</source>
        <translation>内部错误；头文件名称与列表不符。</translation>
    </message>
</context>
<context>
    <name>IntelHex</name>
    <message>
        <source> &gt;&gt; Hexadecimal Digit Error in line %1!<byte value="xd"/>
</source>
        <translation> &gt;&gt; 第 %1 行十六进制数字错误！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Record Length Error in line %1!<byte value="xd"/>
</source>
        <translation> &gt;&gt; 第 %1 行记录长度错误！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Checksum Error in line %1!<byte value="xd"/>
</source>
        <translation> &gt;&gt; 第 %1 行校验和错误！<byte value="xd"/>
</translation>
    </message>
    <message>
        <source> &gt;&gt; Data Overlap Error in line %1!<byte value="xd"/>
</source>
        <translation> &gt;&gt; 第 %1 行数据重叠错误！<byte value="xd"/>
</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>it is not in the program folder (%1)</source>
        <translation>它不在程序文件夹（%1）中</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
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
    <message>
        <source>%1 is not a key file: a package key&apos;s name ends in &quot;.pub&quot;</source>
        <translation>%1 不是密钥文件：升级包公钥的文件名以 &quot;.pub&quot; 结尾</translation>
    </message>
    <message>
        <source>signatures cannot be checked here: %1</source>
        <translation>此处无法检查签名：%1</translation>
    </message>
    <message>
        <source>release unknown</source>
        <translation>发布版本未知</translation>
    </message>
    <message>
        <source>release %1</source>
        <translation>发布版本 %1</translation>
    </message>
</context>
<context>
    <name>PackageSigning</name>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>cannot hash %1</source>
        <translation>无法计算 %1 的散列值</translation>
    </message>
    <message>
        <source>not an Ed25519 secret key</source>
        <translation>不是 Ed25519 私钥</translation>
    </message>
    <message>
        <source>the key is protected in an unknown way</source>
        <translation>密钥的保护方式未知</translation>
    </message>
    <message>
        <source>unknown checksum algorithm of the key</source>
        <translation>密钥的校验算法未知</translation>
    </message>
    <message>
        <source>cannot derive the key from its password (scrypt needs %1 MiB of memory)</source>
        <translation>无法由密码导出密钥（scrypt 需要 %1 MiB 内存）</translation>
    </message>
    <message>
        <source>wrong password (or a damaged key)</source>
        <translation>密码错误（或密钥已损坏）</translation>
    </message>
    <message>
        <source>the key is damaged (its checksum does not match)</source>
        <translation>密钥已损坏（校验和不符）</translation>
    </message>
    <message>
        <source>the secret key is not open</source>
        <translation>私钥没有打开</translation>
    </message>
    <message>
        <source>a trusted comment is one line</source>
        <translation>可信注释只能有一行</translation>
    </message>
</context>
<context>
    <name>PictureImage</name>
    <message>
        <source>too short for a picture image</source>
        <translation>文件太短，不是图片镜像</translation>
    </message>
    <message>
        <source>no download header</source>
        <translation>没有下载文件头</translation>
    </message>
    <message>
        <source>not for Serial or NAND flash</source>
        <translation>不是用于 Serial 或 NAND 闪存的镜像</translation>
    </message>
    <message>
        <source>no position table</source>
        <translation>没有位置表</translation>
    </message>
    <message>
        <source>picture %1: its address does not mark its run file</source>
        <translation>图片 %1：其地址没有指向其游程文件</translation>
    </message>
    <message>
        <source>picture %1: not a run file</source>
        <translation>图片 %1：不是游程文件</translation>
    </message>
    <message>
        <source>its runs cannot be read</source>
        <translation>无法读取其游程</translation>
    </message>
    <message>
        <source>its runs do not cover %1 x %2 pixels</source>
        <translation>其游程没有覆盖 %1 x %2 像素</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>无法打开 %1</translation>
    </message>
</context>
<context>
    <name>PictureModule</name>
    <message>
        <source>cannot load the picture module %1: %2</source>
        <translation>无法加载图片模块 %1：%2</translation>
    </message>
    <message>
        <source>the picture module %1 is of another build of zentro</source>
        <translation>图片模块 %1 属于另一个版本的 zentro</translation>
    </message>
</context>
<context>
    <name>PictureReader</name>
    <message>
        <source>it is not a picture (a BMP or PNG file)</source>
        <translation>它不是图片（BMP 或 PNG 文件）</translation>
    </message>
    <message>
        <source>its format, %1, is not taken: use a BMP or PNG picture</source>
        <translation>不支持其格式 %1：请使用 BMP 或 PNG 图片</translation>
    </message>
    <message>
        <source>its %1 data cannot be decoded: the file is cut short or damaged</source>
        <translation>无法解码其 %1 数据：文件被截断或已损坏</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB, far more than a picture of at most 255 x 255 pixels takes</source>
        <translation>文件大于 %1 MiB，远超过最大 255 x 255 像素的图片所需</translation>
    </message>
    <message>
        <source>cannot hold %1 x %2 pixels</source>
        <translation>无法容纳 %1 x %2 像素</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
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
    <name>Settings</name>
    <message>
        <source>%1 is not used: %2</source>
        <translation>未使用 %1：%2</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>larger than %1 bytes</source>
        <translation>大于 %1 字节</translation>
    </message>
    <message>
        <source>line %1 is neither [section] nor key = value</source>
        <translation>第 %1 行既不是 [节] 也不是 键 = 值</translation>
    </message>
</context>
<context>
    <name>SystemLibraries</name>
    <message>
        <source>cannot load %1: %2</source>
        <translation>无法加载 %1：%2</translation>
    </message>
    <message>
        <source>%1 does not start</source>
        <translation>%1 无法启动</translation>
    </message>
</context>
<context>
    <name>ToolTexts</name>
    <message>
        <source>The NAND start address %1 is not a multiple of %2 (the page size): use %3 or %4.</source>
        <translation>NAND 起始地址 %1 不是 %2（页大小）的整数倍：请用 %3 或 %4。</translation>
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
        <source>无法验证升级包的签名，拒绝更新！
原因：%1</source>
        <translation>无法验证升级包的签名，拒绝更新！
原因：%1</translation>
    </message>
    <message>
        <source>this package is release %1; release %2 has already been installed here</source>
        <translation>此升级包是版本 %1；本机已安装过版本 %2</translation>
    </message>
    <message>
        <source>升级包的版本比本机已安装过的旧，拒绝更新！</source>
        <translation>升级包的版本比本机已安装过的旧，拒绝更新！</translation>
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
    <message>
        <source>Error</source>
        <translation>错误</translation>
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
        <translation>加密密钥文件大于 %1 字节</translation>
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
        <source>malformed section header</source>
        <translation>节标题格式错误</translation>
    </message>
    <message>
        <source>unknown section</source>
        <translation>未知的节</translation>
    </message>
    <message>
        <source>expected key=value</source>
        <translation>应为 键=值</translation>
    </message>
    <message>
        <source>identity keys are 1 to 8</source>
        <translation>标识的键为 1 至 8</translation>
    </message>
    <message>
        <source>identity given twice</source>
        <translation>标识重复给出</translation>
    </message>
    <message>
        <source>an identity must be exactly 15 characters</source>
        <translation>标识必须正好 15 个字符</translation>
    </message>
    <message>
        <source>an identity holds printable ASCII characters 0x21 to 0x7E only</source>
        <translation>标识只能由可打印 ASCII 字符 0x21 至 0x7E 组成</translation>
    </message>
    <message>
        <source>the handshake section holds table= only</source>
        <translation>handshake 节只能包含 table=</translation>
    </message>
    <message>
        <source>the table must be 512 hexadecimal digits</source>
        <translation>握手表必须是 512 位十六进制数字</translation>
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
    <name>VoiceData</name>
    <message>
        <source>The start address must be a hexadecimal number of at most 8 digits (for example 10000).</source>
        <translation>起始地址必须是最多 8 位的十六进制数（例如 10000）。</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>Too many wave files: %1. The file table holds at most %2.</source>
        <translation>wave 文件太多：%1 个。文件表最多容纳 %2 个。</translation>
    </message>
    <message>
        <source>Internal Error; the rate and bit lists do not match the file list.</source>
        <translation>内部错误：采样率和位数列表与文件列表不一致。</translation>
    </message>
    <message>
        <source>%1
The sample rate %2 does not fit the file table (0 to 65535 Hz).</source>
        <translation>%1
采样率 %2 超出了文件表的范围（0 到 65535 Hz）。</translation>
    </message>
    <message>
        <source>The output file name &quot;%1&quot; cannot be used: the data file and the C header need two different names.</source>
        <translation>无法使用输出文件名 &quot;%1&quot;：数据文件和 C 头文件需要两个不同的名字。</translation>
    </message>
    <message>
        <source>%1
The wave file changed while it was encoded.</source>
        <translation>%1
该 wave 文件在编码期间被更改。</translation>
    </message>
    <message>
        <source>%1
The encoded file is empty: the wave file has no samples.</source>
        <translation>%1
编码文件为空：该 wave 文件没有采样数据。</translation>
    </message>
    <message>
        <source>%1
The device address or size of this file does not fit the file table&apos;s 24 bits.</source>
        <translation>%1
该文件的设备地址或大小超出了文件表的 24 位。</translation>
    </message>
    <message>
        <source>The voice data would be too large for a download image.</source>
        <translation>语音数据太大，一个下载镜像放不下。</translation>
    </message>
    <message>
        <source>%1
The encoded file changed during the run.</source>
        <translation>%1
编码文件在运行期间被更改。</translation>
    </message>
    <message>
        <source>Could not read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>无法打开 %1</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; would overwrite the wave file &quot;%2&quot;.</source>
        <translation>文件 &quot;%1&quot; 会覆盖波形文件 &quot;%2&quot;。</translation>
    </message>
</context>
<context>
    <name>VoiceImage</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>%1 is not a voice image (its file table does not match the voice tool&apos;s layout)</source>
        <translation>%1 不是语音镜像（其文件表与语音工具的格式不符）</translation>
    </message>
    <message>
        <source>cannot open %1</source>
        <translation>无法打开 %1</translation>
    </message>
</context>
<context>
    <name>WaveInfo</name>
    <message>
        <source>%1
Unexpected file format: not a RIFF/WAVE file with a &quot;fmt &quot; chunk.</source>
        <translation>%1
文件格式不正确：不是带有 &quot;fmt &quot; 块的 RIFF/WAVE 文件。</translation>
    </message>
    <message>
        <source>%1
The file became shorter while it was read.</source>
        <translation>%1
文件在读取期间变短了。</translation>
    </message>
    <message>
        <source>%1
The file is cut short: its data chunk claims %2 bytes of samples, but the file holds only %3.</source>
        <translation>%1
文件被截断：其 data 块声明有 %2 字节采样数据，但文件中只有 %3 字节。</translation>
    </message>
    <message>
        <source>%1
The file is cut short: it ends %2 bytes into the chunk header at byte %3.</source>
        <translation>%1
文件被截断：它结束于第 %3 字节处的块头中的第 %2 字节。</translation>
    </message>
    <message>
        <source>%1
The file is cut short: its &quot;%2&quot; chunk claims %3 bytes, but the file holds only %4 of them.</source>
        <translation>%1
文件被截断：其 &quot;%2&quot; 块声明有 %3 字节，但文件中只有 %4 字节。</translation>
    </message>
    <message>
        <source>%1
The file is cut short.</source>
        <translation>%1
文件被截断。</translation>
    </message>
    <message>
        <source>%1
The file could not be opened or read (%2).</source>
        <translation>%1
无法打开或读取文件（%2）。</translation>
    </message>
    <message>
        <source>%1
The file could not be opened or read.</source>
        <translation>%1
无法打开或读取文件。</translation>
    </message>
    <message>
        <source>%1 is sampled at %2 Hz, while most of the list is at %3 Hz.</source>
        <translation>%1 的采样率是 %2 Hz，而列表中多数文件是 %3 Hz。</translation>
    </message>
    <message>
        <source>%1 is sampled at %2 Hz; the device plays %3 Hz.</source>
        <translation>%1 的采样率是 %2 Hz；设备播放的是 %3 Hz。</translation>
    </message>
    <message>
        <source>%1 wave files are sampled at %2 Hz; the device plays %3 Hz.</source>
        <translation>%1 个波形文件的采样率是 %2 Hz；设备播放的是 %3 Hz。</translation>
    </message>
</context>
<context>
    <name>zentro</name>
    <message>
        <source>Usage: zentro [--variant X] [--help]

Opens the zentro window, which updates a GPS speed-camera warning device
(e-dog) from this PC: tick Voice (voice data), Map (map database) and/or
Software (device software) and press Update. zentro unpacks the update
package qdpk.dll from its program folder into a temporary folder (in
$TMP, else $TMPDIR, else /tmp) and sends each image to the device over
USB, through the device maker&apos;s library libZorvexUSB.so in the program
folder, or over a serial line. Right-click the window for the About box.

The program folder is the folder of the zentro program itself, also when
it is started through a link. It holds qdpk.dll (the update package),
variants.ini (the variant keys) and libZorvexUSB.so.

The window serves one device variant (A to H), shown beside the USB
status line: the one --variant gives, else variant= under [device] in
~/.config/zentro/zentro.conf or /etc/zentro/zentro.conf, else D.

Options:
  --variant X  the device variant, A to H
  -h, --help   show this help and end

Without a display, use zentro-tool update for the same update.
</source>
        <translation>用法：zentro [--variant X] [--help]

打开 zentro 窗口，在这台电脑上更新 GPS 测速预警设备（电子狗）：勾选
语音（语音数据）、数据（地图数据库）和/或软件（设备软件），然后按
更新。zentro 把程序文件夹中的升级包 qdpk.dll 解压到一个临时文件夹
（在 $TMP 中，其次 $TMPDIR，否则 /tmp），再把每个镜像文件发送到设备：
经 USB（通过程序文件夹中设备厂商的库 libZorvexUSB.so），或经串口。
在窗口上单击右键可打开“关于”框。

程序文件夹就是 zentro 程序本身所在的文件夹，经链接启动时也是如此。
其中有 qdpk.dll（升级包）、variants.ini（加密密钥）和 libZorvexUSB.so。

窗口服务于一种设备型号（A 到 H），显示在 USB 状态行旁：由 --variant
指定，否则取 ~/.config/zentro/zentro.conf 或 /etc/zentro/zentro.conf 中
[device] 下的 variant=，否则为 D。

选项：
  --variant X  设备型号，A 到 H
  -h, --help   显示本帮助并退出

没有显示器时，可用 zentro-tool update 完成同样的更新。
</translation>
    </message>
    <message>
        <source>--variant takes a letter from A to H</source>
        <translation>--variant 取 A 到 H 中的一个字母</translation>
    </message>
    <message>
        <source>%1: variant = %2 is not a device variant (A to H); the window serves D</source>
        <translation>%1：variant = %2 不是设备型号（A 到 H）；窗口使用 D</translation>
    </message>
</context>
<context>
    <name>zentro-tool</name>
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
        <source>cannot make %1: %2</source>
        <translation>无法创建 %1：%2</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>device variant A..H (default D)</source>
        <translation>设备型号 A..H（默认 D）</translation>
    </message>
    <message>
        <source>variant keys (default: variants.ini beside the program)</source>
        <translation>加密密钥（默认：程序旁的 variants.ini）</translation>
    </message>
    <message>
        <source>zentro-tool %1: %2 (see &apos;zentro-tool %1 --help&apos;)</source>
        <translation>zentro-tool %1: %2（参见 &apos;zentro-tool %1 --help&apos;）</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>未知选项 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不带值</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>%1 given twice</source>
        <translation>%1 给出了两次</translation>
    </message>
    <message>
        <source>--variant takes a letter from A to H</source>
        <translation>--variant 取 A 至 H 中的一个字母</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多余的参数 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>expected at least %1 argument(s)</source>
        <translation>至少需要 %1 个参数</translation>
    </message>
    <message>
        <source>usage: zentro-tool COMMAND [OPTIONS] ...

Updates a GPS speed-camera warning device and prepares its download images.

Commands:
</source>
        <translation>用法：zentro-tool COMMAND [OPTIONS] ...

更新 GPS 测速预警设备（电子狗），并制作它的下载镜像。

命令：
</translation>
    </message>
    <message>
        <source>
Options of every command:
  --keys FILE     variant keys (default: variants.ini beside the program)
  --variant A..H  device variant (default: D)
  --help          help for the command

Exit status: 0 on success, non-zero otherwise.
</source>
        <translation>
每个命令都有的选项：
  --keys FILE     加密密钥（默认：程序旁的 variants.ini）
  --variant A..H  设备型号（默认：D）
  --help          该命令的帮助

退出状态：成功为 0，否则非 0。
</translation>
    </message>
    <message>
        <source>no command given (see &apos;zentro-tool --help&apos;)</source>
        <translation>未给出命令（参见 &apos;zentro-tool --help&apos;）</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos; (see &apos;zentro-tool --help&apos;)</source>
        <translation>未知命令 &apos;%1&apos;（参见 &apos;zentro-tool --help&apos;）</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>无法读取 %1</translation>
    </message>
</context>
<context>
    <name>zentro-tool hdrgen</name>
    <message>
        <source>give one of -C, -I, -N, -S and -M</source>
        <translation>-C、-I、-N、-S 和 -M 只能给出一个</translation>
    </message>
    <message>
        <source>%1 always downloads to %2; it takes no --offset</source>
        <translation>%1 总是下载到 %2，不带 --offset</translation>
    </message>
    <message>
        <source>--port takes usb or uart</source>
        <translation>--port 取 usb 或 uart</translation>
    </message>
    <message>
        <source>--flash takes serial or nand</source>
        <translation>--flash 取 serial 或 nand</translation>
    </message>
    <message>
        <source>make a download image from device code (Intel HEX or binary)</source>
        <translation>用设备代码（Intel HEX 或二进制）制作下载镜像</translation>
    </message>
    <message>
        <source>usage: zentro-tool hdrgen [-C|-I|-N|-S|-M] [--offset 0xV] [--port usb|uart]
                          [--flash serial|nand] INPUT

Makes the download image INPUT-less-its-last-3-characters + &quot;hdr&quot; beside
INPUT (app.hex -&gt; app.hdr), as the Header Generation window does. Intel HEX
input is first converted into a flat binary, app.bin, which stays beside it.
</source>
        <translation>用法：zentro-tool hdrgen [-C|-I|-N|-S|-M] [--offset 0xV] [--port usb|uart]
                          [--flash serial|nand] INPUT

像 Header Generation 窗口一样，在 INPUT 旁制作下载镜像：INPUT 去掉最后
3 个字符再加 &quot;hdr&quot;（app.hex -&gt; app.hdr）。Intel HEX 输入先转换成一个
平坦的二进制文件 app.bin，它留在输入文件旁边。
</translation>
    </message>
    <message>
        <source>Intel HEX; payload from offset V to the end;
start address V (default)</source>
        <translation>Intel HEX；有效数据从偏移 V 到末尾；
起始地址 V（默认）</translation>
    </message>
    <message>
        <source>Intel HEX; the whole binary; start address 0x0</source>
        <translation>Intel HEX；整个二进制文件；起始地址 0x0</translation>
    </message>
    <message>
        <source>binary; the whole file; start address V</source>
        <translation>二进制；整个文件；起始地址 V</translation>
    </message>
    <message>
        <source>binary; the whole file; start address V in external
(Serial/NAND) flash</source>
        <translation>二进制；整个文件；外部（Serial/NAND）闪存中的
起始地址 V</translation>
    </message>
    <message>
        <source>binary; payload from offset V to the end; start address V</source>
        <translation>二进制；有效数据从偏移 V 到末尾；起始地址 V</translation>
    </message>
    <message>
        <source>hexadecimal with a lower-case 0x prefix; default 0x1000
for -C and -M, 0x0 for -N and -S; -I takes none</source>
        <translation>十六进制，带小写 0x 前缀；-C 和 -M 默认 0x1000，
-N 和 -S 默认 0x0；-I 不带偏移</translation>
    </message>
    <message>
        <source>port of the image (default usb)</source>
        <translation>镜像文件的端口（默认 usb）</translation>
    </message>
    <message>
        <source>flash memory of -S (default serial)</source>
        <translation>-S 的闪存（默认 serial）</translation>
    </message>
    <message>
        <source>expected one input file INPUT</source>
        <translation>需要一个输入文件 INPUT</translation>
    </message>
    <message>
        <source>With -C, -I and -M, V must be a multiple of 512 and V plus the payload
length at most 0x10000. Prints the report; exit status 0 only when it ends
with &quot;All Process is Done&quot;. The binary and the image replace only regular
files (a symbolic link is written through to its file) and appear only
complete; a stopped conversion leaves an earlier image as it was.
</source>
        <translation>使用 -C、-I 和 -M 时，V 必须是 512 的倍数，且 V 加有效数据长度不超过
0x10000。打印报告；只有报告以 &quot;All Process is Done&quot; 结尾时退出状态才为 0。
二进制文件和镜像文件只替换普通文件（符号链接则写入它指向的文件），并且
只在完整时才出现；中途停止的转换保留先前的镜像文件不变。
</translation>
    </message>
</context>
<context>
    <name>zentro-tool history</name>
    <message>
        <source>--json and --csv exclude each other</source>
        <translation>--json 和 --csv 不能同时使用</translation>
    </message>
    <message>
        <source>--since takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)</source>
        <translation>--since 取日期（2026-03-01）或时间（2026-03-01T14:30:00Z）</translation>
    </message>
    <message>
        <source>--until takes a date (2026-03-01) or a time (2026-03-01T14:30:00Z)</source>
        <translation>--until 取日期（2026-03-01）或时间（2026-03-01T14:30:00Z）</translation>
    </message>
    <message>
        <source>--limit takes a number of runs from 1</source>
        <translation>--limit 取从 1 起的运行次数</translation>
    </message>
    <message>
        <source>no update runs recorded</source>
        <translation>没有记录任何更新运行</translation>
    </message>
    <message>
        <source>list the update runs recorded in the update history</source>
        <translation>列出更新记录中记下的更新运行</translation>
    </message>
    <message>
        <source>runs that began at or after DATE</source>
        <translation>在 DATE 或之后开始的运行</translation>
    </message>
    <message>
        <source>runs that began at or before DATE</source>
        <translation>在 DATE 或之前开始的运行</translation>
    </message>
    <message>
        <source>only runs that did not pass (failed and interrupted)</source>
        <translation>只列未通过的运行（失败的和中断的）</translation>
    </message>
    <message>
        <source>at most N runs (the newest)</source>
        <translation>最多 N 次运行（最新的）</translation>
    </message>
    <message>
        <source>one JSON object a line per run (fields: docs/history.md)</source>
        <translation>每次运行一行 JSON 对象（字段见 docs/history.md）</translation>
    </message>
    <message>
        <source>CSV: a heading line, then a line per run</source>
        <translation>CSV：一行标题，然后每次运行一行</translation>
    </message>
    <message>
        <source>no history server is set (history_server in the [history] section of zentro.conf, or the environment variable %1)</source>
        <translation>未设置更新记录服务器（zentro.conf 中 [history] 节的 history_server，或环境变量 %1）</translation>
    </message>
    <message>
        <source>--sync takes no option but --wait</source>
        <translation>--sync 只能与 --wait 一起使用</translation>
    </message>
    <message>
        <source>--wait takes a number of seconds from 1 to 86400</source>
        <translation>--wait 需要 1 到 86400 之间的秒数</translation>
    </message>
    <message>
        <source>no answer from the history server within %1 s</source>
        <translation>更新记录服务器在 %1 秒内没有应答</translation>
    </message>
    <message>
        <source>copied %1 runs to the history server; %2 still wait</source>
        <translation>已将 %1 次运行复制到更新记录服务器；仍有 %2 次在等待</translation>
    </message>
    <message>
        <source>some runs still wait</source>
        <translation>仍有运行在等待</translation>
    </message>
    <message>
        <source>--wait goes with --sync</source>
        <translation>--wait 只能与 --sync 一起使用</translation>
    </message>
    <message>
        <source>--station takes a station&apos;s id or host name</source>
        <translation>--station 需要工位的标识或主机名</translation>
    </message>
    <message>
        <source>usage: zentro-tool history [--since DATE] [--until DATE] [--failed] [--limit N]
                           [--station ID|HOST] [--server] [--json|--csv]
       zentro-tool history --sync [--wait SECONDS]

Lists the update runs that the window, zentro-tool update and the station
recorded in the update history ($XDG_STATE_HOME/zentro/history.db, by
default ~/.local/state/zentro/history.db), newest first: when each began
(UTC), its result (passed, failed, or interrupted: it never ended, as when
the program was killed or the power went), how it ended, where it ran, the
variant, the package and each image&apos;s result and why it failed. DATE is a
date, 2026-03-01 (the whole day, UTC), or a time, 2026-03-01T14:30:00Z (UTC
unless it names its zone, as in 2026-03-01T15:30:00+01:00).

With a history server set (a PostgreSQL connection string: history_server in
the [history] section of /etc/zentro/zentro.conf or ~/.config/zentro/zentro.conf,
or the environment variable ZENTRO_HISTORY_SERVER), every run is copied there
as well; --server lists the runs of every station from it, and --sync copies
the runs that still wait.
</source>
        <translation>用法：zentro-tool history [--since DATE] [--until DATE] [--failed] [--limit N]
                           [--station ID|HOST] [--server] [--json|--csv]
       zentro-tool history --sync [--wait SECONDS]

列出窗口、zentro-tool update 和工位模式记在更新记录中的更新运行
（$XDG_STATE_HOME/zentro/history.db，默认 ~/.local/state/zentro/history.db），
最新的在前：每次运行的开始时间（UTC）、结果（passed 通过、failed 失败，
或 interrupted 中断：运行没有结束，例如程序被终止或断电）、结束方式、
运行的地点、设备型号、升级包，以及每个镜像文件的结果和失败原因。DATE 是
日期 2026-03-01（整天，UTC），或时间 2026-03-01T14:30:00Z（除非写明时区，
例如 2026-03-01T15:30:00+01:00，否则为 UTC）。

设置了更新记录服务器时（PostgreSQL 连接字符串：/etc/zentro/zentro.conf 或
~/.config/zentro/zentro.conf 中 [history] 节的 history_server，或环境变量
ZENTRO_HISTORY_SERVER），每次运行也会复制到该服务器；--server 从服务器列出
所有工位的运行，--sync 复制仍在等待的运行。
</translation>
    </message>
    <message>
        <source>only the runs of the station with this id or host name</source>
        <translation>只列出具有此标识或主机名的工位的运行</translation>
    </message>
    <message>
        <source>the runs of every station, from the history server</source>
        <translation>从更新记录服务器列出所有工位的运行</translation>
    </message>
    <message>
        <source>copy the runs that wait to the history server, and say how many
were copied and how many still wait</source>
        <translation>把等待中的运行复制到更新记录服务器，并说明复制了多少、
还有多少在等待</translation>
    </message>
    <message>
        <source>how long --sync waits for the server (default 30)</source>
        <translation>--sync 等待服务器的时间（默认 30 秒）</translation>
    </message>
    <message>
        <source>Exit status: 0 when the history was read (also when it holds no run), 1 when
it could not be read (or the history server could not be reached), 2 for a
usage error; with --sync, 0 when no run waits any more.
</source>
        <translation>退出状态：读取了更新记录时为 0（其中没有运行时也是），无法读取（或无法连接
更新记录服务器）时为 1，用法错误为 2；使用 --sync 时，没有运行再等待时为 0。
</translation>
    </message>
</context>
<context>
    <name>zentro-tool imgdump</name>
    <message>
        <source>%1 is not a picture image: %2</source>
        <translation>%1 不是图片镜像文件：%2</translation>
    </message>
    <message>
        <source>%1: picture %2: %3</source>
        <translation>%1：图片 %2：%3</translation>
    </message>
    <message>
        <source>%1: %2 x %3 at %4</source>
        <translation>%1：%2 x %3，地址 %4</translation>
    </message>
    <message>
        <source>write the pictures of a picture download image as PNG files</source>
        <translation>把图片下载镜像中的图片写成 PNG 文件</translation>
    </message>
    <message>
        <source>usage: zentro-tool imgdump IMAGE DIR

Reads a picture download image (made by the picture tool or zentro-tool
imggen) as the device does: the position table, then the run file at each
address. Every picture is written to DIR (made when missing) as a PNG file
numbered in table order, 000.png, 001.png, ...; when the C header of the
image lies beside it (Image.hdr: Image.h), the names carry the picture&apos;s
enum name as well, 000_LOGO.png. Colours are the RGB565 ones the device
shows, widened to 8 bits per component. A file of DIR is replaced only when
it is a regular file (a symbolic link is written through to its file); each
appears only whole.
</source>
        <translation>用法：zentro-tool imgdump IMAGE DIR

像设备一样读取图片下载镜像（由图片工具或 zentro-tool imggen 制作）：先读
位置表，再读每个地址上的游程文件。每张图片都作为 PNG 文件写入 DIR（不存在
时创建），按表中顺序编号：000.png、001.png……；镜像旁有它的 C 头文件时
（Image.hdr 对应 Image.h），文件名还带上图片的枚举名，如 000_LOGO.png。
颜色是设备显示的 RGB565 颜色，每个分量扩展为 8 位。DIR 中的文件只有是
普通文件时才被替换（符号链接则写入它指向的文件）；每个文件只在完整时才
出现。
</translation>
    </message>
    <message>
        <source>expected IMAGE and DIR</source>
        <translation>需要 IMAGE 和 DIR</translation>
    </message>
</context>
<context>
    <name>zentro-tool imggen</name>
    <message>
        <source>  converting %1%</source>
        <translation>  正在转换 %1%</translation>
    </message>
    <message>
        <source>--address takes a hexadecimal number</source>
        <translation>--address 取一个十六进制数</translation>
    </message>
    <message>
        <source>--flash takes serial or nand</source>
        <translation>--flash 取 serial 或 nand</translation>
    </message>
    <message>
        <source>--port takes usb or uart</source>
        <translation>--port 取 usb 或 uart</translation>
    </message>
    <message>
        <source>-o needs a file name</source>
        <translation>-o 需要一个文件名</translation>
    </message>
    <message>
        <source>C header: %1</source>
        <translation>C 头文件：%1</translation>
    </message>
    <message>
        <source>turn pictures into a picture download image and C header</source>
        <translation>把图片做成图片下载镜像和 C 头文件</translation>
    </message>
    <message>
        <source>usage: zentro-tool imggen [--address HEX] [--flash serial|nand] [--port usb|uart]
                          [--keep-runs] [-o Image.hdr] PICTURE...

Turns the pictures, in the order given, into run-length coded RGB565 run
files next to them (logo.bmp gives logo.bin), then writes the download image
(default Image.hdr) with a position table and the run files, and the C header
beside it (Image.h) with the picture names, paths and device addresses.
A relative -o name is taken in the folder of the first picture, as the
picture tool does. Pictures may be at most 255 x 255 pixels: bitmaps (BMP)
of every kind, PNG and PBM/PGM/PPM pictures. A file cut short or
inconsistent is refused. Every picture is checked before anything is
written.
</source>
        <translation>用法：zentro-tool imggen [--address HEX] [--flash serial|nand] [--port usb|uart]
                          [--keep-runs] [-o Image.hdr] PICTURE...

按给出的顺序，把图片转换成游程编码的 RGB565 游程文件，放在图片旁边
（logo.bmp 生成 logo.bin），然后写出带位置表和这些游程文件的下载镜像
（默认 Image.hdr），以及它旁边带图片名、路径和设备地址的 C 头文件
（Image.h）。与图片工具一样，相对的 -o 文件名取在第一张图片的文件夹中。
图片最大 255 x 255 像素：各种位图（BMP）、PNG 和 PBM/PGM/PPM 图片。
被截短或前后不一致的文件会被拒绝。写入任何文件之前先检查每一张图片。
</translation>
    </message>
    <message>
        <source>start address in hexadecimal (default 0)</source>
        <translation>十六进制起始地址（默认 0）</translation>
    </message>
    <message>
        <source>serial (byte addresses, default) or nand (512-byte pages)</source>
        <translation>serial（字节地址，默认）或 nand（512 字节页）</translation>
    </message>
    <message>
        <source>usb (default) or uart</source>
        <translation>usb（默认）或 uart</translation>
    </message>
    <message>
        <source>keep the run files (they are deleted by default)</source>
        <translation>保留游程文件（默认删除）</translation>
    </message>
    <message>
        <source>the download image (default Image.hdr, beside the
first picture)</source>
        <translation>下载镜像（默认为第一张图片旁的
Image.hdr）</translation>
    </message>
    <message>
        <source>expected at least one PICTURE</source>
        <translation>至少需要一个 PICTURE</translation>
    </message>
    <message>
        <source>The image, the header and kept run files appear only when the run succeeds
(replacing only regular files; a symbolic link is written through to its
file); a failure or Ctrl-C leaves nothing new. Prints the full path of the
image and of the header. Exit status 0 only on success.
</source>
        <translation>镜像文件、头文件和保留的游程文件只在运行成功时才出现（只替换普通文件；
符号链接则写入它指向的文件）；失败或 Ctrl-C 不留下任何新文件。打印镜像
文件和头文件的完整路径。只有成功时退出状态才为 0。
</translation>
    </message>
</context>
<context>
    <name>zentro-tool info</name>
    <message>
        <source>%1: rejected: %2</source>
        <translation>%1：拒绝：%2</translation>
    </message>
    <message>
        <source>list the download header of images</source>
        <translation>列出镜像文件的下载文件头</translation>
    </message>
    <message>
        <source>usage: zentro-tool info [--json] IMAGE...

Decodes the download header of each image and prints the lines the update
run lists (port, flash memory, start address, file size, packet count), or
the reason the run would not send it: short (fewer than 15 bytes), no &apos;$&apos;
marker, or cut short (the file ends before the payload its header declares).
For a picture image it also names the number of pictures and the
size and address of each; for a voice image the number of files and, when
its file table carries them, each file&apos;s rate and bits. Exit status 0 only
when every image was listed.
</source>
        <translation>用法：zentro-tool info [--json] IMAGE...

解码每个镜像文件的下载文件头，打印更新运行所列的各行（端口、闪存、起始
地址、文件大小、数据包数），或更新运行不发送它的原因：太短（不足 15
字节）、没有 &apos;$&apos; 标记，或被截短（文件在文件头声明的数据结束之前就结束了）。
对图片镜像，还列出图片数以及每张图片的大小和地址；对语音镜像，列出文件数，
文件表中带有采样率和位数时，也列出每个文件的采样率和位数。只有每个镜像
文件都列出时退出状态才为 0。
</translation>
    </message>
    <message>
        <source>one JSON object a line on standard output (docs/json-events.md)</source>
        <translation>在标准输出上每行一个 JSON 对象（docs/json-events.md）</translation>
    </message>
    <message>
        <source>expected at least one IMAGE</source>
        <translation>至少需要一个 IMAGE</translation>
    </message>
</context>
<context>
    <name>zentro-tool pack</name>
    <message>
        <source>-o PACKAGE is required</source>
        <translation>必须给出 -o PACKAGE</translation>
    </message>
    <message>
        <source>a package holds exactly 3 members, %1 given</source>
        <translation>升级包正好包含 3 个成员，给出了 %1 个</translation>
    </message>
    <message>
        <source>%1: 3 members, variant %2</source>
        <translation>%1：3 个成员，设备型号 %2</translation>
    </message>
    <message>
        <source>  slot %1: %2 (%3 bytes)</source>
        <translation>  槽位 %1：%2（%3 字节）</translation>
    </message>
    <message>
        <source>build an update package from three download images</source>
        <translation>用三个下载镜像制作升级包</translation>
    </message>
    <message>
        <source>the package to write</source>
        <translation>要写出的升级包</translation>
    </message>
    <message>
        <source>usage: zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE MEMBER MEMBER MEMBER
       zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE --voice FILE --map FILE
                        --software FILE

Builds an update package (qdpk.dll) of exactly three members, in the slot
order given. Each member is stored under its own file name (at most 28
bytes), scrambled with the reference identity of the device variant
(default D). The package appears only when it is complete.
The update run looks for edogvoice.hdr, edogmap.hdr and edogsoftware.hdr:
--voice, --map and --software put a file into that slot under that name,
whatever the file is called; MEMBERs given beside them fill the other
slots in order.
</source>
        <translation>用法：zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE MEMBER MEMBER MEMBER
      zentro-tool pack [--variant X] [--keys FILE] -o PACKAGE --voice FILE --map FILE
                        --software FILE

按给出的槽位顺序，制作正好包含三个成员的升级包（qdpk.dll）。每个成员以
它自己的文件名（最多 28 字节）存放，并用设备型号（默认 D）的参考标识加扰。
升级包只在完整时才出现。
更新运行查找 edogvoice.hdr、edogmap.hdr 和 edogsoftware.hdr：--voice、
--map 和 --software 把一个文件以该名称放入对应槽位，不论文件叫什么；
与它们一起给出的 MEMBER 按顺序填入其余槽位。
</translation>
    </message>
    <message>
        <source>the voice image (slot 0, stored as edogvoice.hdr)</source>
        <translation>语音镜像文件（槽位 0，存为 edogvoice.hdr）</translation>
    </message>
    <message>
        <source>the map image (slot 1, stored as edogmap.hdr)</source>
        <translation>数据镜像文件（槽位 1，存为 edogmap.hdr）</translation>
    </message>
    <message>
        <source>the software image (slot 2, stored as edogsoftware.hdr)</source>
        <translation>软件镜像文件（槽位 2，存为 edogsoftware.hdr）</translation>
    </message>
</context>
<context>
    <name>zentro-tool release</name>
    <message>
        <source>%1: cannot be read: %2</source>
        <translation>%1：无法读取：%2</translation>
    </message>
    <message>
        <source>cannot read the password file %1: %2</source>
        <translation>无法读取密码文件 %1：%2</translation>
    </message>
    <message>
        <source>the secret key %1 has a password: give it with --password-file, or run on a terminal</source>
        <translation>私钥 %1 有密码：请用 --password-file 给出，或在终端上运行</translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation>%1 的密码：</translation>
    </message>
    <message>
        <source>cannot read the secret key %1: %2</source>
        <translation>无法读取私钥 %1：%2</translation>
    </message>
    <message>
        <source>%1 is no minisign secret key: %2</source>
        <translation>%1 不是 minisign 私钥：%2</translation>
    </message>
    <message>
        <source>cannot open the secret key %1: %2</source>
        <translation>无法打开私钥 %1：%2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>the variant and the variants file come from the manifest (variant, keys)</source>
        <translation>型号和型号密钥文件取自清单（variant、keys）</translation>
    </message>
    <message>
        <source>--password-file goes with --sign</source>
        <translation>--password-file 要与 --sign 一起使用</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>警告：%1</translation>
    </message>
    <message>
        <source>release %1, variant %2: %3</source>
        <translation>发布版本 %1，型号 %2：%3</translation>
    </message>
    <message>
        <source>C headers: %1, %2</source>
        <translation>C 头文件：%1、%2</translation>
    </message>
    <message>
        <source>signature: %1 (key %2), trusted comment: %3</source>
        <translation>签名：%1（密钥 %2），可信注释：%3</translation>
    </message>
    <message>
        <source>removed %1: it signed another package</source>
        <translation>已删除 %1：它签名的是另一个升级包</translation>
    </message>
    <message>
        <source>make a release&apos;s update package from its sources (a TOML manifest)</source>
        <translation>由源文件制作一个发布版本的升级包（TOML 清单）</translation>
    </message>
    <message>
        <source>usage: zentro-tool release [--sign SECRETKEY [--password-file FILE]] MANIFEST

Makes the update package that the manifest describes (docs/release.md): the
software image as hdrgen makes it, the map image as imggen, the voice image
as voxgen, packed into their slots with the key of the manifest&apos;s variant.
The package, the tools&apos; C headers beside it (Image.h, VOXA_DATA.h) and, with
--sign, its signature PACKAGE.minisig appear only when everything succeeded;
nothing is written beside the sources. The same manifest and sources give
the same bytes on any machine, in any folder and locale. Prints each image&apos;s
size, start address, flash memory and SHA-256, and the package&apos;s SHA-256.
</source>
        <translation>用法：zentro-tool release [--sign SECRETKEY [--password-file FILE]] MANIFEST

制作清单所描述的升级包（docs/release.md）：软件镜像文件如 hdrgen 所制作，
数据镜像文件如 imggen，语音镜像文件如 voxgen，用清单中型号的密钥装入
各自的槽位。升级包、它旁边的工具 C 头文件（Image.h、VOXA_DATA.h）以及
使用 --sign 时的签名 PACKAGE.minisig，只在全部成功后才出现；源文件旁边
不写任何东西。同样的清单和源文件在任何机器、文件夹和语言环境下都得到
相同的字节。列出每个镜像文件的大小、起始地址、闪存和 SHA-256，以及升级包
的 SHA-256。
</translation>
    </message>
    <message>
        <source>sign the package with this minisign secret key; the
trusted comment carries release:N</source>
        <translation>用这个 minisign 私钥为升级包签名；
可信注释中带有 release:N</translation>
    </message>
    <message>
        <source>the key&apos;s password: the first line of FILE (default:
asked on the terminal)</source>
        <translation>密钥的密码：FILE 的第一行（默认：
在终端上询问）</translation>
    </message>
    <message>
        <source>expected one MANIFEST</source>
        <translation>需要一个 MANIFEST</translation>
    </message>
    <message>
        <source>A fault in the manifest or in a source names the manifest&apos;s line and the
file, and leaves nothing new behind. Exit status 0 when the package was made,
1 when it was not, 2 for a usage error.
</source>
        <translation>清单或源文件中的错误会指出清单的行号和文件，并且不留下任何新文件。
制作出升级包时退出状态为 0，未制作出时为 1，用法错误为 2。
</translation>
    </message>
    <message>
        <source>cannot read the manifest %1: %2</source>
        <translation>无法读取清单 %1：%2</translation>
    </message>
    <message>
        <source>larger than %1 bytes</source>
        <translation>大于 %1 字节</translation>
    </message>
    <message>
        <source>%1 is no key of the manifest</source>
        <translation>%1 不是清单中的键</translation>
    </message>
    <message>
        <source>must be a text that is not empty</source>
        <translation>必须是非空文本</translation>
    </message>
    <message>
        <source>must be true or false</source>
        <translation>必须是 true 或 false</translation>
    </message>
    <message>
        <source>must be a whole number from 0 to 0xFFFFFFFF (0x10000 or 65536)</source>
        <translation>必须是 0 到 0xFFFFFFFF 之间的整数（0x10000 或 65536）</translation>
    </message>
    <message>
        <source>must be &quot;usb&quot; or &quot;uart&quot;</source>
        <translation>必须是 &quot;usb&quot; 或 &quot;uart&quot;</translation>
    </message>
    <message>
        <source>must be &quot;serial&quot; or &quot;nand&quot;</source>
        <translation>必须是 &quot;serial&quot; 或 &quot;nand&quot;</translation>
    </message>
    <message>
        <source>must be 3 or 4</source>
        <translation>必须是 3 或 4</translation>
    </message>
    <message>
        <source>must be one of &quot;C&quot;, &quot;I&quot;, &quot;N&quot;, &quot;S&quot; and &quot;M&quot;</source>
        <translation>必须是 &quot;C&quot;、&quot;I&quot;、&quot;N&quot;、&quot;S&quot; 和 &quot;M&quot; 之一</translation>
    </message>
    <message>
        <source>[software] needs source, the device code</source>
        <translation>[software] 需要 source，即设备代码</translation>
    </message>
    <message>
        <source>[software] option %1 always downloads to %2; it takes no offset</source>
        <translation>[software] 选项 %1 总是下载到 %2；不接受 offset</translation>
    </message>
    <message>
        <source>must be a list of picture files, [&quot;logo.bmp&quot;, ...]</source>
        <translation>必须是图片文件列表，[&quot;logo.bmp&quot;, ...]</translation>
    </message>
    <message>
        <source>[map] needs pictures, the list of picture files</source>
        <translation>[map] 需要 pictures，即图片文件列表</translation>
    </message>
    <message>
        <source>must be a list of wave files, each &quot;hello.wav&quot; or {file = &quot;hello.wav&quot;, bits = 3}</source>
        <translation>必须是波形文件列表，每项为 &quot;hello.wav&quot; 或 {file = &quot;hello.wav&quot;, bits = 3}</translation>
    </message>
    <message>
        <source>[voice] needs waves, the list of wave files</source>
        <translation>[voice] 需要 waves，即波形文件列表</translation>
    </message>
    <message>
        <source>must be one letter from &quot;A&quot; to &quot;H&quot;</source>
        <translation>必须是 &quot;A&quot; 到 &quot;H&quot; 中的一个字母</translation>
    </message>
    <message>
        <source>must be a whole number from 1 to %1, raised with every release</source>
        <translation>必须是 1 到 %1 之间的整数，每次发布都要增大</translation>
    </message>
    <message>
        <source>must be a section, [%1]</source>
        <translation>必须是一个节，[%1]</translation>
    </message>
    <message>
        <source>release is missing: the release number, raised with every release</source>
        <translation>缺少 release：发布版本号，每次发布都要增大</translation>
    </message>
    <message>
        <source>output is missing: the path of the package to write</source>
        <translation>缺少 output：要写出的升级包的路径</translation>
    </message>
    <message>
        <source>the package needs voice, map and software (%1 missing)</source>
        <translation>升级包需要语音、数据和软件（缺少 %1）</translation>
    </message>
</context>
<context>
    <name>zentro-tool send</name>
    <message>
        <source>send download images to the device (USB or serial line)</source>
        <translation>把下载镜像发送到设备（USB 或串口）</translation>
    </message>
    <message>
        <source>usage: zentro-tool send [--variant X] [--port COMn] [--baud N] [--keys FILE] [--json]
                        IMAGE...

Sends each download image to the device over the link its download header
names: USB through libZorvexUSB.so, after the device handshake of the
variant; or the serial line COMn at 115200 bit/s (default: the first serial
port found). A live progress line shows bytes, percent, speed and time left.
An image whose file ends before the payload its header declares is refused
before anything goes to the device, with both sizes.
</source>
        <translation>用法：zentro-tool send [--variant X] [--port COMn] [--baud N] [--keys FILE] [--json]
                        IMAGE...

经每个下载镜像的文件头所指定的连接把它发送到设备：USB 经 libZorvexUSB.so，
先进行该设备型号的设备握手；或串口 COMn，速率 115200 bit/s（默认：找到的
第一个串口）。实时进度行显示字节数、百分比、速度和剩余时间。文件在文件头
声明的数据结束之前就结束的镜像文件，会在向设备发送任何内容之前被拒绝，并
给出两个大小。
</translation>
    </message>
    <message>
        <source>serial port for images that go over the serial line</source>
        <translation>经串口发送的镜像文件所用的串口</translation>
    </message>
    <message>
        <source>its speed in bit/s (default 115200)</source>
        <translation>串口速率，单位 bit/s（默认 115200）</translation>
    </message>
    <message>
        <source>one JSON object a line on standard output (progress, boxes,
each image&apos;s result; see docs/json-events.md)</source>
        <translation>在标准输出上每行一个 JSON 对象（进度、消息框、
每个镜像文件的结果；见 docs/json-events.md）</translation>
    </message>
    <message>
        <source>no image given</source>
        <translation>未给出镜像文件</translation>
    </message>
    <message>
        <source>Exit status: 0 when every image reached the device, 1 when any did not,
2 for a usage error.
</source>
        <translation>退出状态：每个镜像文件都到达设备时为 0，有任何一个没有到达时为 1，
用法错误为 2。
</translation>
    </message>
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
    <name>zentro-tool unpack</name>
    <message>
        <source>%1 is not an existing folder</source>
        <translation>%1 不是已有的文件夹</translation>
    </message>
    <message>
        <source>cannot unpack %1: %2</source>
        <translation>无法解压 %1：%2</translation>
    </message>
    <message>
        <source>refused %1: %2</source>
        <translation>拒绝 %1：%2</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1（%2 字节）</translation>
    </message>
    <message>
        <source>unpack an update package into a folder</source>
        <translation>把升级包解压到文件夹</translation>
    </message>
    <message>
        <source>usage: zentro-tool unpack [--variant X] [--keys FILE] [--force] PACKAGE DIR

Unpacks the three members of an update package into the existing folder
DIR, decoded with the reference identity of the device variant (default D),
exactly as the update run does, and lists the files written. Member files
hold their size rounded up to 16 bytes, as the device tools expect.
Each member appears only whole: a name that already exists in DIR is
refused, or with --force replaced (never written through).

With package keys installed (package-keys/*.pub beside the program), the
package must carry a valid signature by one of them (PACKAGE.minisig),
checked before anything is written; the first line says what was verified
(or that nothing was checked, with no key installed).
</source>
        <translation>用法：zentro-tool unpack [--variant X] [--keys FILE] [--force] PACKAGE DIR

与更新运行完全一样，用设备型号（默认 D）的参考标识解码，把升级包的三个
成员解压到已有的文件夹 DIR 中，并列出写出的文件。与设备工具的要求一致，
成员文件的大小向上取整到 16 字节。每个成员只在完整时才出现：DIR 中已有的
同名文件会被拒绝，用 --force 时则被替换（绝不写穿）。

装有升级包密钥（程序旁的 package-keys/*.pub）时，升级包必须带有其中一个
密钥的有效签名（PACKAGE.minisig），在写入任何文件之前检查；第一行说明
验证了什么（没有安装密钥时，说明什么也没有检查）。
</translation>
    </message>
    <message>
        <source>remove a file of a member&apos;s name in DIR first</source>
        <translation>先删除 DIR 中与成员同名的文件</translation>
    </message>
    <message>
        <source>expected PACKAGE DIR</source>
        <translation>需要 PACKAGE DIR</translation>
    </message>
    <message>
        <source>%1: its members carry no download image (decoded with variant %2&apos;s key: a package of another variant?); they were removed again</source>
        <translation>%1：其成员不含下载镜像（用型号 %2 的密钥解码：是其他型号的升级包吗？）；已重新删除</translation>
    </message>
    <message>
        <source>Exit status 0 when all three members were written, 1 when the package was
refused or did not unpack, 2 for a usage error. Members of which none begins
as a download image (a package of another variant) are removed again, with
exit status 1.
</source>
        <translation>三个成员都写出时退出状态为 0，升级包被拒绝或未能解压时为 1，用法错误为 2。
没有一个成员以下载镜像开头时（其他型号的升级包），这些成员被重新删除，
退出状态为 1。
</translation>
    </message>
</context>
<context>
    <name>zentro-tool update</name>
    <message>
        <source>update the device: unpack the update package and send voice, map, software</source>
        <translation>更新设备：解压升级包，发送语音、数据、软件</translation>
    </message>
    <message>
        <source>update the voice data (edogvoice.hdr)</source>
        <translation>更新语音（语音数据，edogvoice.hdr）</translation>
    </message>
    <message>
        <source>update the map database (edogmap.hdr)</source>
        <translation>更新数据（地图数据库，edogmap.hdr）</translation>
    </message>
    <message>
        <source>update the device software (edogsoftware.hdr)</source>
        <translation>更新软件（设备软件，edogsoftware.hdr）</translation>
    </message>
    <message>
        <source>serial port for images that go over the serial line</source>
        <translation>经串口发送的镜像文件所用的串口</translation>
    </message>
    <message>
        <source>its speed in bit/s (default 115200)</source>
        <translation>串口速率，单位 bit/s（默认 115200）</translation>
    </message>
    <message>
        <source>the update package (default: program folder + qdpk.dll)</source>
        <translation>升级包（默认：程序文件夹中的 qdpk.dll）</translation>
    </message>
    <message>
        <source>station mode: unpack once, then update device after device:
wait until one is plugged in, update it, print its result
line, wait until it is unplugged, take the next. Ctrl-C,
SIGTERM or SIGHUP end the station once the image being
sent has finished or failed (a second one ends it at
once); then it prints the tally of devices passed and
failed</source>
        <translation>工位模式：只解压一次，然后逐台更新设备：等待设备
插入，更新它，打印它的结果行，等待它被拔下，再接着
下一台。Ctrl-C、SIGTERM 或 SIGHUP 在正在发送的镜像
文件完成或失败后结束工位（再来一次则立即结束）；
然后打印通过和失败的设备数</translation>
    </message>
    <message>
        <source>with --watch: end after N devices</source>
        <translation>与 --watch 一起使用：N 台设备后结束</translation>
    </message>
    <message>
        <source>one JSON object a line on standard output (notes, status
lines, progress, boxes, results; see docs/json-events.md)</source>
        <translation>在标准输出上每行一个 JSON 对象（提示、状态行、
进度、消息框、结果；见 docs/json-events.md）</translation>
    </message>
    <message>
        <source>Exit status: 0 when every selected image reached the device (with --watch:
when every device passed, and there was at least one), 1 otherwise, 2 for a
usage error.
</source>
        <translation>退出状态：选中的每个镜像文件都到达设备时为 0（使用 --watch 时：每台设备
都通过，且至少有一台），否则为 1，用法错误为 2。
</translation>
    </message>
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
    <message>
        <source>%1: sent anyway (--allow-older)
</source>
        <translation>%1：仍然发送（--allow-older）
</translation>
    </message>
    <message>
        <source>usage: zentro-tool update [--voice] [--map] [--software] [--variant X]
                          [--port COMn] [--baud N] [--package FILE] [--keys FILE]
                          [--watch [--count N]] [--allow-older] [--json]

Runs the update as the window&apos;s Update button does: unpacks the update package
(default: qdpk.dll beside the program) with the key of the device variant,
then sends the selected images in the order voice, map, software, each over
the link its download header names: USB through libZorvexUSB.so (after the
device handshake), or the serial line given with --port (115200 bit/s
unless --baud says otherwise). Without --port an image for the serial line
ends the run. Ctrl-C, SIGTERM or SIGHUP stop the run: at once during a wait,
else once the image being sent has finished or failed (a second one ends the
program at once). The run is recorded as stopped, the temporary folder is
removed, and the program ends by the signal.

With package keys installed (package-keys/*.pub beside the program), the
package must carry a valid signature by one of them (PACKAGE.minisig, made
with minisign), checked before anything is unpacked or sent; the notes name
the key and the trusted comment, a refusal says why. A package whose
signature carries release:N is refused when the update history holds a
higher release sent with the same key (see --allow-older).
</source>
        <translation>用法：zentro-tool update [--voice] [--map] [--software] [--variant X]
                          [--port COMn] [--baud N] [--package FILE] [--keys FILE]
                          [--watch [--count N]] [--allow-older] [--json]

与窗口中的“更新”按钮一样进行更新：用设备型号的密钥解压升级包（默认：
程序旁的 qdpk.dll），然后按语音、数据、软件的顺序发送选中的镜像文件，
每个都经它的下载文件头所指定的连接：USB 经 libZorvexUSB.so（先进行设备
握手），或用 --port 给出的串口（除非 --baud 另行指定，速率为 115200
bit/s）。没有 --port 时，经串口发送的镜像文件会结束本次运行。Ctrl-C、
SIGTERM 或 SIGHUP 停止本次运行：等待中时立即停止，否则在正在发送的镜像
文件完成或失败后停止（再来一次则立即结束程序）。本次运行记为已停止，
删除临时文件夹，程序随后因该信号结束。

装有升级包密钥（程序旁的 package-keys/*.pub）时，升级包必须带有其中一个
密钥的有效签名（PACKAGE.minisig，用 minisign 制作），在解压或发送任何
内容之前检查；提示中列出密钥和可信注释，拒绝时说明原因。签名带有
release:N 的升级包，如果更新记录中已有用同一密钥发送过的更高版本，则被
拒绝（见 --allow-older）。
</translation>
    </message>
    <message>
        <source>send a package whose release is lower than one this
program has already sent with the same key (refused
otherwise)</source>
        <translation>发送版本低于本程序已用同一密钥发送过的版本的升级包
（否则拒绝）</translation>
    </message>
</context>
<context>
    <name>zentro-tool verify</name>
    <message>
        <source>no package key installed in %1; %2</source>
        <translation>%1 中没有安装升级包密钥；%2</translation>
    </message>
    <message>
        <source>no package key installed in %1</source>
        <translation>%1 中没有安装升级包密钥</translation>
    </message>
    <message>
        <source>key id: %1</source>
        <translation>密钥 ID：%1</translation>
    </message>
    <message>
        <source>trusted comment: %1</source>
        <translation>可信注释：%1</translation>
    </message>
    <message>
        <source>trusted comment (not verified): %1</source>
        <translation>可信注释（未验证）：%1</translation>
    </message>
    <message>
        <source>verified</source>
        <translation>已验证</translation>
    </message>
    <message>
        <source>not verified: %1</source>
        <translation>未验证：%1</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>拒绝：%1</translation>
    </message>
    <message>
        <source>%1 is not verified: %2</source>
        <translation>%1 未通过验证：%2</translation>
    </message>
    <message>
        <source>check the signature of an update package</source>
        <translation>检查升级包的签名</translation>
    </message>
    <message>
        <source>usage: zentro-tool verify [--json] [--keys-dir DIR] PACKAGE

Checks the signature of an update package as the update run does before it
unpacks: PACKAGE.minisig, made by the device maker with minisign, against
the installed package keys (the *.pub files of package-keys/ beside the
program). Prints the key id, the trusted comment and the verdict: verified,
refused and why, or not verified when no key is installed.
</source>
        <translation>用法：zentro-tool verify [--json] [--keys-dir DIR] PACKAGE

像更新运行在解压之前那样检查升级包的签名：用已安装的升级包密钥（程序旁
package-keys/ 中的 *.pub 文件）检查设备厂商用 minisign 制作的
PACKAGE.minisig。打印密钥 ID、可信注释和结论：已验证；拒绝及原因；或在
没有安装密钥时为未验证。
</translation>
    </message>
    <message>
        <source>check against the *.pub files of DIR instead</source>
        <translation>改用 DIR 中的 *.pub 文件检查</translation>
    </message>
    <message>
        <source>one JSON object a line on standard output: the signature
event, then the result (see docs/json-events.md)</source>
        <translation>在标准输出上每行一个 JSON 对象：先是 signature
事件，然后是结果（见 docs/json-events.md）</translation>
    </message>
    <message>
        <source>expected PACKAGE</source>
        <translation>需要 PACKAGE</translation>
    </message>
    <message>
        <source>Exit status 0 only when the signature is valid by an installed key; 1
otherwise (also when no key is installed); 2 for a usage error.
</source>
        <translation>只有签名由已安装的密钥验证有效时退出状态才为 0；否则为 1（没有安装密钥时
也是）；用法错误为 2。
</translation>
    </message>
</context>
<context>
    <name>zentro-tool voxdump</name>
    <message>
        <source>--rate takes a sample rate in Hz</source>
        <translation>--rate 取以 Hz 为单位的采样率</translation>
    </message>
    <message>
        <source>--bits takes 3 or 4</source>
        <translation>--bits 取 3 或 4</translation>
    </message>
    <message>
        <source>the voice encoder library libVoxa100.so (with Decoder) is not beside the program</source>
        <translation>程序旁没有语音编码库 libVoxa100.so（带 Decoder）</translation>
    </message>
    <message>
        <source>cannot copy file %1 of %2 to %3</source>
        <translation>无法把 %2 的文件 %1 复制到 %3</translation>
    </message>
    <message>
        <source>decoding file %1 to %2 failed (code %3)</source>
        <translation>把文件 %1 解码到 %2 失败（代码 %3）</translation>
    </message>
    <message>
        <source>%1: %2 Hz, %3 bits, %4 samples (%5 s)</source>
        <translation>%1：%2 Hz，%3 位，%4 个采样（%5 秒）</translation>
    </message>
    <message>
        <source>decode a voice download image into wave files</source>
        <translation>把语音下载镜像解码成 wave 文件</translation>
    </message>
    <message>
        <source>usage: zentro-tool voxdump IMAGE DIR [--rate HZ] [--bits 3|4]

Reads a voice download image (as voxgen or the voice tool write it) through
its file table and decodes each file with the voice encoder library
(libVoxa100.so beside the program) into a 16-bit mono WAV file in DIR
(made if missing): NNN-NAME.wav, with the names of the C header beside the
image when it is there, else NNN.wav. Rate and bits come from the table
when it carries them; --rate and --bits set them (defaults 8000 and 4).
With NAND flash each file is decoded with its page padding. A file of DIR
is replaced only when it is a regular file (a symbolic link is written
through to its file); each appears only whole.
</source>
        <translation>用法：zentro-tool voxdump IMAGE DIR [--rate HZ] [--bits 3|4]

通过文件表读取语音下载镜像（由 voxgen 或语音工具写出），用语音编码库
（程序旁的 libVoxa100.so）把每个文件解码成 DIR（不存在时创建）中的 16 位
单声道 WAV 文件：镜像旁有 C 头文件时为 NNN-NAME.wav（用其中的名称），
否则为 NNN.wav。文件表带有采样率和位数时取自文件表；--rate 和 --bits
可以指定它们（默认 8000 和 4）。NAND 闪存时每个文件连同页填充一起解码。
DIR 中的文件只有是普通文件时才被替换（符号链接则写入它指向的文件）；
每个文件只在完整时才出现。
</translation>
    </message>
    <message>
        <source>the sample rate of every file</source>
        <translation>每个文件的采样率</translation>
    </message>
    <message>
        <source>the bits a sample of every file</source>
        <translation>每个文件每个采样的位数</translation>
    </message>
    <message>
        <source>expected IMAGE and DIR</source>
        <translation>需要 IMAGE 和 DIR</translation>
    </message>
</context>
<context>
    <name>zentro-tool voxgen</name>
    <message>
        <source>progress: %1%</source>
        <translation>进度：%1%</translation>
    </message>
    <message>
        <source>--address takes a hexadecimal address of at most 8 digits</source>
        <translation>--address 取最多 8 位的十六进制地址</translation>
    </message>
    <message>
        <source>--flash takes serial or nand</source>
        <translation>--flash 取 serial 或 nand</translation>
    </message>
    <message>
        <source>--port takes usb or uart</source>
        <translation>--port 取 usb 或 uart</translation>
    </message>
    <message>
        <source>-o takes a file name; the image goes to the last wave file&apos;s folder</source>
        <translation>-o 取一个文件名；镜像文件写到最后一个 wave 文件的文件夹中</translation>
    </message>
    <message>
        <source>data file: %1
C header:  %2</source>
        <translation>数据文件：%1
C 头文件：%2</translation>
    </message>
    <message>
        <source>encode wave files into a voice download image and C header</source>
        <translation>把 wave 文件编码成语音下载镜像和 C 头文件</translation>
    </message>
    <message>
        <source>usage: zentro-tool voxgen [--address HEX] [--flash serial|nand] [--port usb|uart]
                          [--save-rate-bits] [--keep-enc] [-o NAME] WAVE[:3|:4]...

Encodes the wave files, in the order given, with the voice encoder library
(libVoxa100.so beside the program) at 4 bits a sample, or 3 bits for a file
written WAVE:3, and writes the voice download image NAME (default
VOXA_DATA.HDR) and its C header (NAME up to its last &apos;.&apos;, then &apos;h&apos;) in the
folder of the last wave file. Each encoded file (the wave file&apos;s name with
the extension .enc) is deleted once copied, unless --keep-enc is given.
</source>
        <translation>用法：zentro-tool voxgen [--address HEX] [--flash serial|nand] [--port usb|uart]
                          [--save-rate-bits] [--keep-enc] [-o NAME] WAVE[:3|:4]...

按给出的顺序，用语音编码库（程序旁的 libVoxa100.so）编码 wave 文件，每个
采样 4 位，写作 WAVE:3 的文件为 3 位；然后在最后一个 wave 文件的文件夹中
写出语音下载镜像 NAME（默认 VOXA_DATA.HDR）和它的 C 头文件（NAME 到最后
一个 &apos;.&apos; 为止，再加 &apos;h&apos;）。每个编码后的文件（wave 文件名加扩展名 .enc）
复制后即删除，除非给出 --keep-enc。
</translation>
    </message>
    <message>
        <source>device start address, hexadecimal (default 0)</source>
        <translation>设备起始地址，十六进制（默认 0）</translation>
    </message>
    <message>
        <source>flash memory of the voice data (default serial)</source>
        <translation>语音数据的闪存（默认 serial）</translation>
    </message>
    <message>
        <source>download port recorded in the image (default usb)</source>
        <translation>记在镜像文件中的下载端口（默认 usb）</translation>
    </message>
    <message>
        <source>the file table also carries each file&apos;s rate and bits</source>
        <translation>文件表中同时记下每个文件的采样率和位数</translation>
    </message>
    <message>
        <source>keep the encoded files</source>
        <translation>保留编码后的文件</translation>
    </message>
    <message>
        <source>file name of the image (no folder)</source>
        <translation>镜像文件的文件名（不带文件夹）</translation>
    </message>
    <message>
        <source>expected at least one WAVE file</source>
        <translation>至少需要一个 WAVE 文件</translation>
    </message>
    <message>
        <source>Files are checked first as the voice tool&apos;s list checks them: stereo
files and files that are not RIFF/WAVE or cannot be read are refused, and
nothing is written. The image, the header and kept encoded files appear
only when the run succeeds (replacing only regular files; a symbolic link
is written through to its file); a failure or Ctrl-C leaves nothing new.
Prints the full path of the image and of the header. Exit status 0 only
when the image and header were written.
</source>
        <translation>先像语音工具的列表那样检查文件：立体声文件、不是 RIFF/WAVE 的文件和无法
读取的文件被拒绝，并且不写入任何文件。镜像文件、头文件和保留的编码文件只在
运行成功时才出现（只替换普通文件；符号链接则写入它指向的文件）；失败或
Ctrl-C 不留下任何新文件。打印镜像文件和头文件的完整路径。只有写出了镜像
文件和头文件时退出状态才为 0。
</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>警告：%1</translation>
    </message>
</context>
<context>
    <name>zentro-tool wrap</name>
    <message>
        <source>--port usb|uart is required</source>
        <translation>必须给出 --port usb|uart</translation>
    </message>
    <message>
        <source>--port takes usb or uart</source>
        <translation>--port 取 usb 或 uart</translation>
    </message>
    <message>
        <source>--flash 1|2|3 is required</source>
        <translation>必须给出 --flash 1|2|3</translation>
    </message>
    <message>
        <source>--flash takes 1 (e-flash), 2 (Serial) or 3 (NAND)</source>
        <translation>--flash 取 1（e-flash）、2（Serial）或 3（NAND）</translation>
    </message>
    <message>
        <source>--start ADDRESS is required</source>
        <translation>必须给出 --start ADDRESS</translation>
    </message>
    <message>
        <source>--start takes a 32-bit address, decimal or 0x hexadecimal</source>
        <translation>--start 取 32 位地址，十进制或 0x 十六进制</translation>
    </message>
    <message>
        <source>-o OUT is required</source>
        <translation>必须给出 -o OUT</translation>
    </message>
    <message>
        <source>%1 is too large: the file size field of a download image is 32-bit</source>
        <translation>%1 太大：下载镜像的文件大小字段是 32 位</translation>
    </message>
    <message>
        <source>%1 changed while it was read, or %2 cannot be written</source>
        <translation>%1 在读取时被改动，或者无法写入 %2</translation>
    </message>
    <message>
        <source>%1: %2 bytes</source>
        <translation>%1：%2 字节</translation>
    </message>
    <message>
        <source>put a download header in front of a file</source>
        <translation>在文件前加上下载文件头</translation>
    </message>
    <message>
        <source>usage: zentro-tool wrap --port usb|uart --flash 1|2|3 --start ADDRESS -o OUT IN

Writes the download image OUT: a 1024-byte header block (port, flash memory
1 e-flash, 2 Serial or 3 NAND, start address as given, decimal or 0x hex),
then the bytes of IN, zero-padded to the packet size of the port (1024 for
UART, 64 for USB). OUT appears only when it is complete.
</source>
        <translation>用法：zentro-tool wrap --port usb|uart --flash 1|2|3 --start ADDRESS -o OUT IN

写出下载镜像 OUT：一个 1024 字节的文件头块（端口；闪存 1 e-flash、2 Serial
或 3 NAND；给出的起始地址，十进制或 0x 十六进制），然后是 IN 的字节，用零
填充到端口的数据包大小（UART 为 1024，USB 为 64）。OUT 只在完整时才出现。
</translation>
    </message>
    <message>
        <source>the port of the image</source>
        <translation>镜像文件的端口</translation>
    </message>
    <message>
        <source>its flash memory: 1 e-flash, 2 Serial, 3 NAND</source>
        <translation>它的闪存：1 e-flash，2 Serial，3 NAND</translation>
    </message>
    <message>
        <source>its start address, decimal or 0x hexadecimal</source>
        <translation>它的起始地址，十进制或 0x 十六进制</translation>
    </message>
    <message>
        <source>the download image to write</source>
        <translation>要写出的下载镜像</translation>
    </message>
    <message>
        <source>expected one input file IN</source>
        <translation>需要一个输入文件 IN</translation>
    </message>
</context>
</TS>
