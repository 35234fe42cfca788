<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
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
        <source>正在解压升级程序...</source>
        <translation>正在解压升级程序...</translation>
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
        <source>USB连接状态: 成功</source>
        <translation>USB连接状态: 成功</translation>
    </message>
    <message>
        <source>USB连接状态: 失败</source>
        <translation>USB连接状态: 失败</translation>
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
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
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
</context>
<context>
    <name>VoiceImage</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>%1 is not a voice image (its file table does not match the voice tool&apos;s layout)</source>
        <translation>%1 不是语音镜像（其文件表与语音工具的格式不符）</translation>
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
</context>
</TS>
