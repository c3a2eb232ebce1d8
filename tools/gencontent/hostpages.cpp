/*
 * Builds the HTML pages and the update notes that the portal and update hosts serve, from a
 * democatalogue. Each page is a fixed UTF-8 template. Its @NAME@ markers are replaced with
 * fragments built from the catalogue, and each catalogue string passes through esc first. featured
 * uses the static groups table to make one card per kind, then lists the newest listings.
 * portalindex lists every category with its count, and updatenotes counts the items marked newer.
 * loading and sidead take no data. The functions share no state and can be called in any order.
 */
#include "hostpages.h"

#include <QMap>

#include <algorithm>

namespace hostpages {

namespace {

// Names and the version come from the catalogue or the command line, so they are escaped before
// being placed between tags or inside the page text.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// One card of the featured page. colour is used both for the border and for the heading's
// background.
struct group
{
    itemkind kind;
    const char *title;
    const char *blurb;
    const char *colour;
};

// The order of this table is the order of the cards. The album card shows a count of tracks, not
// of albums (see featured).
const group groups[] = {
    {itemkind::song, "儿歌", "经典童谣、英文儿歌、动漫和流行儿歌，边看边唱，学说话也学节奏。",
     "#ff7a59"},
    {itemkind::story, "故事", "童话、寓言、成语和睡前故事，一个个小道理藏在有趣的画面里。",
     "#3fa7f5"},
    {itemkind::game, "游戏", "益智、换装、填色、识字和找茬，动动小手，认颜色、学形状。", "#43c46b"},
    {itemkind::album, "音频", "儿歌大全、儿童音乐和儿童故事专辑，关上屏幕也能听。", "#a66cf0"},
};

// A smiling sun, drawn inline so the page needs nothing from elsewhere.
const char *const sunsvg = R"svg(<svg width="96" height="96" viewBox="0 0 96 96" aria-hidden="true">
<g fill="#ffc21a"><polygon points="48,2 56,20 40,20"/><polygon points="48,94 56,76 40,76"/>
<polygon points="2,48 20,40 20,56"/><polygon points="94,48 76,40 76,56"/>
<polygon points="15,15 32,22 22,32"/><polygon points="81,81 64,74 74,64"/>
<polygon points="81,15 74,32 64,22"/><polygon points="15,81 22,64 32,74"/></g>
<circle cx="48" cy="48" r="26" fill="#ffe04d" stroke="#f2a900" stroke-width="2"/>
<circle cx="39" cy="44" r="3.5" fill="#4a3b52"/><circle cx="57" cy="44" r="3.5" fill="#4a3b52"/>
<circle cx="33" cy="54" r="4" fill="#ff9db0"/><circle cx="63" cy="54" r="4" fill="#ff9db0"/>
<path d="M38 55 Q48 66 58 55" fill="none" stroke="#d9455f" stroke-width="3" stroke-linecap="round"/>
</svg>)svg";

} // namespace

QByteArray featured(const democatalogue &catalogue, const QString &version)
{
    // perkind counts listings per kind. categorynames gathers category names per kind, in
    // catalogue order.
    QMap<itemkind, int> perkind;
    QMap<itemkind, QStringList> categorynames;
    for (const democategory &c : catalogue.categories)
        categorynames[c.kind] << c.name;
    QList<const demoitem *> newest;
    for (const demoitem &item : catalogue.items) {
        // Items marked newer are left out of both the counts and the newest list, so this page
        // reflects only the main catalogue.
        if (item.newer)
            continue;
        // The count is taken before the swf test, so kinds whose items are not swf movies, such as
        // tracks, are still counted.
        ++perkind[item.cat];
        // Re-listed items are skipped so that a file listed twice appears only once under the
        // newest listings.
        if (item.isswf() && !item.relisted)
            newest << &item;
    }
    // Sorts newest first. std::sort is not stable, so items with equal times may come out in any
    // order.
    std::sort(newest.begin(), newest.end(),
              [](const demoitem *a, const demoitem *b) { return a->time > b->time; });
    // Keeps at most eight. With fewer than eight, min leaves the list as it is.
    newest.resize(std::min<qsizetype>(newest.size(), 8));

    QString cards;
    for (const group &g : groups) {
        QString list;
        // value() returns an empty list for a kind with no categories, which gives an empty ul.
        for (const QString &name : categorynames.value(g.kind))
            list += QStringLiteral("<li>%1</li>").arg(esc(name));
        // The audio card counts track items, which is why its unit differs from the plain count
        // unit used by the other cards.
        const int count
            = g.kind == itemkind::album ? perkind.value(itemkind::track) : perkind.value(g.kind);
        const QString unit
            = g.kind == itemkind::album ? QStringLiteral("首音频") : QStringLiteral("个");
        // The first arg call fills %1, which appears twice (border and heading), and %2. Then
        // count fills %3, and the last call fills %4 to %6 in one pass, so a '%' inside an escaped
        // name is not substituted again.
        cards += QStringLiteral("<div class=\"card\" style=\"border-color:%1\">"
                                "<h2 style=\"background:%1\">%2 <small>%3%4</small></h2>"
                                "<p>%5</p><ul>%6</ul></div>\n")
                     .arg(QString::fromLatin1(g.colour), QString::fromUtf8(g.title))
                     .arg(count)
                     .arg(unit, QString::fromUtf8(g.blurb), list);
    }
    QString fresh;
    for (const demoitem *item : newest)
        fresh += QStringLiteral("<li>%1</li>").arg(esc(item->name));

    // The script calls window.external.test2 only when the host page exposes it, and the try block
    // keeps a plain browser from showing an error.
    const QString page = QString::fromUtf8(R"html(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>精品推荐 - 阳光叶宝宝乐园</title>
<style>
html,body{margin:0;padding:0;}
body{font-family:"Noto Sans CJK SC","Microsoft YaHei",sans-serif;color:#3b3f5c;
background:linear-gradient(180deg,#fff6d8 0%,#e6f6ff 45%,#f4fff0 100%);}
header{display:flex;align-items:center;gap:18px;padding:18px 28px;
background:linear-gradient(90deg,#ffb347,#ffcc33);color:#fff;border-bottom:6px dotted #fff2b8;}
header h1{margin:0;font-size:30px;text-shadow:2px 2px 0 #f08a24;}
header p{margin:4px 0 0;font-size:15px;color:#7a4a00;}
main{padding:18px 28px 30px;}
.cards{display:flex;flex-wrap:wrap;gap:16px;}
.card{flex:1 1 200px;background:#fff;border:3px solid;border-radius:18px;overflow:hidden;
box-shadow:0 4px 0 rgba(0,0,0,0.06);}
.card h2{margin:0;padding:8px 14px;color:#fff;font-size:20px;}
.card h2 small{font-size:13px;font-weight:normal;opacity:0.9;margin-left:6px;}
.card p{margin:10px 14px;font-size:14px;line-height:1.6;}
.card ul{margin:0 14px 12px;padding:0;list-style:none;display:flex;flex-wrap:wrap;gap:6px;}
.card li{background:#f3f6ff;border-radius:10px;padding:2px 9px;font-size:13px;}
section{margin-top:20px;background:#fff;border-radius:18px;padding:12px 18px;
border:3px dashed #ffd27a;}
section h3{margin:4px 0 10px;color:#f07c2a;}
.fresh{display:flex;flex-wrap:wrap;gap:8px;padding:0;margin:0;list-style:none;}
.fresh li{background:#fff0f4;color:#d94a78;border-radius:12px;padding:4px 12px;}
.tips li{margin:4px 0;line-height:1.6;}
footer{text-align:center;font-size:12px;color:#8a90a8;padding:0 0 16px;}
</style>
</head>
<body>
<header>@SUN@<div><h1>阳光叶宝宝乐园</h1>
<p>给宝宝的儿歌、故事、游戏和音频，放在一个安心、干净的小窗口里。</p></div></header>
<main>
<div class="cards">
@CARDS@</div>
<section><h3>最新上架</h3><ul class="fresh">@FRESH@</ul></section>
<section><h3>给家长的小贴士</h3><ul class="tips">
<li>每次观看建议不超过二十分钟，看完一起到窗边望一望远处。</li>
<li>喜欢的内容点一下星星收藏，下次在“我的收藏”里就能找到。</li>
<li>下载过的儿歌和故事不联网也能播放，出门在外也方便。</li>
<li>睡前可以换成音频专辑，关掉屏幕，让宝宝听着故事入睡。</li>
</ul></section>
</main>
<footer>阳光叶宝宝乐园 @VERSION@ · 每周更新</footer>
<script>
window.onload = function () {
  try { if (window.external && typeof window.external.test2 === 'function') window.external.test2('soft', 'ready'); } catch (e) {}
};
</script>
</body>
</html>
)html");
    // replace() changes every occurrence of a marker. The SVG goes in as it stands, because it is
    // a fixed string.
    QString out = page;
    out.replace(QStringLiteral("@SUN@"), QString::fromLatin1(sunsvg));
    out.replace(QStringLiteral("@CARDS@"), cards);
    out.replace(QStringLiteral("@FRESH@"), fresh);
    out.replace(QStringLiteral("@VERSION@"), esc(version));
    return out.toUtf8();
}

// One tile per category, in catalogue order, showing the number that catalogue.count gives for
// that category's dir.
QByteArray portalindex(const democatalogue &catalogue)
{
    QString list;
    for (const democategory &c : catalogue.categories)
        list += QStringLiteral("<li>%1 <span>%2</span></li>\n")
                    .arg(esc(c.name))
                    .arg(catalogue.count(c.dir));
    // The grid has three columns, so more categories simply add rows.
    QString out = QString::fromUtf8(R"html(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>阳光叶宝宝乐园</title>
<style>
body{margin:0;font-family:"Noto Sans CJK SC","Microsoft YaHei",sans-serif;color:#33415c;
background:radial-gradient(circle at 20% 10%,#fff7c2,#ffe1ec 45%,#dff3ff 100%);min-height:100vh;}
h1{margin:0;padding:30px 0 6px;text-align:center;color:#ff7043;font-size:36px;
text-shadow:3px 3px 0 #ffe082;}
p{text-align:center;margin:0 0 20px;}
ul{max-width:720px;margin:0 auto;padding:0 20px 30px;list-style:none;display:grid;
grid-template-columns:repeat(3,1fr);gap:12px;}
li{background:#fff;border-radius:16px;padding:12px;text-align:center;font-size:18px;
box-shadow:0 3px 0 #ffcc80;}
li span{display:block;font-size:12px;color:#90a4ae;}
</style>
</head>
<body>
<h1>阳光叶宝宝乐园</h1>
<p>儿歌 · 故事 · 游戏 · 音频，陪宝宝快乐每一天</p>
<ul>
@LIST@</ul>
</body>
</html>
)html");
    out.replace(QStringLiteral("@LIST@"), list);
    return out.toUtf8();
}

// A fixed page sized to the viewport with hidden overflow. Four balloons rise on a six-second
// infinite loop with staggered delays, so they never start together.
QByteArray loading()
{
    return QString::fromUtf8(R"html(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>马上开始</title>
<style>
html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;}
body{font-family:"Noto Sans CJK SC","Microsoft YaHei",sans-serif;
background:linear-gradient(135deg,#ffde59 0%,#ff9a8b 50%,#8fd3f4 100%);
display:flex;align-items:center;justify-content:center;}
.box{text-align:center;color:#fff;text-shadow:3px 3px 0 rgba(200,80,60,0.45);}
.box h1{margin:0;font-size:8vw;letter-spacing:4px;}
.box p{margin:10px 0 0;font-size:3.4vw;}
.balloon{position:absolute;bottom:-120px;width:70px;height:86px;border-radius:50% 50% 48% 48%;
animation:rise 6s linear infinite;opacity:0.9;}
.balloon:after{content:"";position:absolute;left:34px;top:86px;width:2px;height:50px;background:#fff;}
.b1{left:8%;background:#ff6b6b;animation-delay:0s;}
.b2{left:28%;background:#4ecdc4;animation-delay:1.5s;}
.b3{left:66%;background:#ffe66d;animation-delay:0.7s;}
.b4{left:84%;background:#a78bfa;animation-delay:2.4s;}
@keyframes rise{from{transform:translateY(0) rotate(-6deg);}
to{transform:translateY(-140vh) rotate(6deg);}}
</style>
</head>
<body>
<div class="balloon b1"></div><div class="balloon b2"></div>
<div class="balloon b3"></div><div class="balloon b4"></div>
<div class="box"><h1>精彩马上开始</h1><p>阳光叶宝宝乐园 · 儿歌 故事 游戏</p></div>
</body>
</html>
)html")
        .toUtf8();
}

// html, body and the box are all fixed at 180 by 150 with hidden overflow, so the content cannot
// scroll or spill past the slot.
QByteArray sidead()
{
    return QString::fromUtf8(R"html(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>阳光叶·每周新儿歌</title>
<style>
html,body{margin:0;padding:0;width:180px;height:150px;overflow:hidden;}
body{font-family:"Noto Sans CJK SC","Microsoft YaHei",sans-serif;
background:linear-gradient(160deg,#fff3b0,#ffc6d9);}
.ad{box-sizing:border-box;width:180px;height:150px;padding:7px 8px;text-align:center;
border:3px dashed #ff8fab;border-radius:14px;}
.ad h1{margin:2px 0 2px;font-size:17px;color:#ff5d8f;}
.ad p{margin:0;font-size:12px;color:#6b4e71;line-height:1.4;}
.ad span{display:inline-block;margin-top:5px;padding:2px 12px;border-radius:12px;
background:#ff5d8f;color:#fff;font-size:13px;}
</style>
</head>
<body>
<div class="ad"><svg width="28" height="28" viewBox="0 0 34 34" aria-hidden="true">
<polygon points="17,2 21,13 33,13 23,20 27,32 17,25 7,32 11,20 1,13 13,13" fill="#ffc400"
stroke="#f29100" stroke-width="1.5"/></svg>
<h1>每周新儿歌</h1><p>新故事、新游戏<br>陪宝宝开心一整周</p><span>快来看看</span></div>
</body>
</html>
)html")
        .toUtf8();
}

// Only the first note depends on the catalogue. The other notes are fixed text.
QStringList updatenotes(const democatalogue &catalogue)
{
    int fresh = 0;
    // newer is added as 0 or 1, so fresh ends up as the number of items marked newer. For example,
    // three such items give 3 in the first note.
    for (const demoitem &item : catalogue.items)
        fresh += item.newer;
    return {
        QStringLiteral("新增儿歌、故事、游戏和音频共%1个，内容每周更新").arg(fresh),
        QStringLiteral("音频专辑可以连续播放，睡前听故事更方便"),
        QStringLiteral("下载管理的进度显示更清楚"),
        QStringLiteral("修正全屏播放时偶尔卡顿的问题"),
    };
}

} // namespace hostpages
